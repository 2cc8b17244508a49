#include "client/client.h"

#include "chat/chatthemes.h"
#include "core/formatting.h"
#include "core/privateprofile.h"
#include "core/prompts.h"
#include "dcc/dccchat.h"
#include "irc/ircnames.h"
#include "irc/outbound.h"
#include "irc/portselection.h"
#include "settings/saslaccounts.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QUrl>

#include <pwd.h>
#include <unistd.h>

Client::Client(const QString& programFolder, Prompts& prompts, QObject* parent)
    : Client(programFolder, prompts, std::make_unique<Clock>(), nullptr, parent)
{
}

Client::Client(const QString& programFolder, Prompts& prompts, const Clock& clock, QObject* parent)
    : Client(programFolder, prompts, nullptr, &clock, parent)
{
}

Client::Client(const QString& programFolder, Prompts& prompts, std::unique_ptr<Clock> ownClock,
               const Clock* clock, QObject* parent)
    : QObject(parent), ownClock_(std::move(ownClock)), clock_(clock ? *clock : *ownClock_),
      programFolder_(programFolder),
      sharedSounds_(options_.sound, programFolder + QStringLiteral("sounds/"), sounds_),
      fileServer_(options_.fileServer, programFolder + QStringLiteral("fileserver/"),
                  [this](const QString& line) { statusLog_.add(line); }),
      events_(options_.sound.soundlist, sounds_), prompts_(prompts),
      windows_([this](const QString& line) { session().sendLine(line); }, statusLog_, events_,
               options_, programFolder, [this] { return session().currentNickname(); }, this),
      ignoreList_(options_.ignore, statusLog_, events_, this),
      inquiries_(statusLog_, events_, ignoreList_, clock_, this), primary_(createNetwork()),
      notifyList_(
          options_.notify, statusLog_, events_, prompts,
          [this](int network, const QString& line) {
              networkNumbered(network).session().sendLine(line);
          },
          this),
      userActions_([this](const QString& line) { session().sendLine(line); }, inquiries_, windows_,
                   clock_, this),
      commands_([this](const QString& line) { session().sendLine(line); }, windows_, statusLog_,
                events_, options_, {}, this),
      soundActions_([this](const QString& line) { session().sendLine(line); }, windows_, sounds_,
                    options_.sound, [this] { return session().currentNickname(); }),
      serverTree_(prompts, this), recentServers_(options_.servers.recent, primary_.session(), this),
      rawData_(
          programFolder, statusLog_, clock_,
          [this](const QString& line) { session().sendLine(line); }, this),
      scripts_(programFolder, this),
      behaviours_(scripts_, windows_, statusLog_,
                  [this](const QString& line) { session().sendLine(line); }),
      menuMods_(
          programFolder, options_.menuMod, commands_, windows_,
          [this] { return session().currentNickname(); }, this),
      notifications_(options_, clock_, desktopNotifier_, this),
      themeEditor_(programFolder, options_.display.themeUses, prompts, this)
{
    if (QFileInfo(programFolder_).isDir()) {
        stsPolicies_ = StsPolicies(StsPolicies::pathIn(programFolder_));
        if (!stsPolicies_.load())
            addStatusLine(QStringLiteral("Unable to read ") + StsPolicies::pathIn(programFolder_));
    }
    // Never the whole disk: a new user serves an empty folder of the program folder.
    options_.fileServer.root = programFolder_ + QStringLiteral("Shared Files/");
    // What belongs to one server connection: the session and its inbound handlers.
    wireSession(primary_);
    wireInbound(primary_);
    connection_.setAllSessions([this] {
        QList<Session*> all;
        for (const auto& network : networks_)
            all << &network->session();
        return all;
    });
    watchNotifyList(primary_);
    // What every connection shares.
    wireWindows();
    wireCommands();
    wireNotifyList();
    wireScripts();
    wireDcc(prompts);
    wireSettings();
    wireHistory();
    fetchHistoryOn(primary_);
}

Network::Shared Client::shared(Prompts& prompts)
{
    return Network::Shared{options_, statusLog_, events_,     prompts,    ticker_,
                           clock_,   windows_,   ignoreList_, inquiries_, sharedSounds_};
}

Network& Client::createNetwork()
{
    const int id = int(networks_.size());
    networks_.push_back(std::make_unique<Network>(id, shared(prompts_), this));
    return *networks_.back();
}

Network& Client::openNetwork()
{
    Network& network = createNetwork();
    wireSession(network);
    wireInbound(network);
    watchNotifyList(network);
    storeServerMessages(network);
    fetchHistoryOn(network);
    network.session().setNickname(options_.user.nickname);
    network.session().ident().setPort(primary_.session().ident().port());
    return network;
}

Network& Client::networkNumbered(int id)
{
    return id >= 0 && size_t(id) < networks_.size() ? *networks_[size_t(id)] : primary_;
}

Network& Client::activeNetwork()
{
    return networkNumbered(windows_.activeNetwork());
}

Network& Client::currentNetwork()
{
    return networkNumbered(windows_.currentNetwork());
}

void Client::wireSession(Network& network)
{
    Session& session = network.session();
    session.setClock(clock_);
    session.setStsPolicies(&stsPolicies_);
    // The handlers show the user's own lines as the server echoes them.
    session.capabilities().want(QStringLiteral("echo-message"));
    session.setAccountLookup(
        [this](const QString& host) { return SaslAccounts::lookup(programFolder_, host); });
    // Certificates the user accepted for good live in the settings file's [TLS] section.
    session.setCertificateTrust(
        {[this](const QString& key, const QString& fingerprint) {
             PrivateProfile file;
             return file.load(settingsFileName()) &&
                    file.value(QStringLiteral("TLS"), key).trimmed().toLower() == fingerprint;
         },
         [this](const QString& key, const QString& fingerprint) {
             // Only this key changes; the rest of the file stays as it is.
             PrivateProfile file;
             file.load(settingsFileName());
             file.setValue(QStringLiteral("TLS"), key, fingerprint);
             if (!file.save(settingsFileName()))
                 addStatusLine(QStringLiteral("Unable to write to ") + settingsFileName());
         }});
    connect(&session, &Session::rawLineRecorded, &rawData_,
            [this, &network](const QString& line, const QString& direction) {
                // With two or more networks in use, a line names the network it is on.
                const QString text =
                    windows_.grouped() && (rawData_.showing() || rawData_.logging())
                        ? u'[' + network.name() + QStringLiteral("] ") + line
                        : line;
                if (direction == RawData::userDirection())
                    rawData_.recordSentLine(text);
                else
                    rawData_.recordRawLine(text, direction);
            });
    // The ident query and answer are logged whether or not the view is shown.
    connect(&session.ident(), &IdentResponder::rawLineRecorded, &rawData_, &RawData::recordRawLine);
    connection_.follow(session);
    // The server view shows the current network's messages.
    connect(&network.serverView(), &LineLog::lineAdded, this,
            [this, &network](const QString& line) {
                if (&network == &currentNetwork())
                    serverView_.add(line);
            });
    connect(&network.serverView(), &LineLog::cleared, this, [this, &network] {
        if (&network == &currentNetwork())
            serverView_.clear();
    });
    connect(&session, &Session::stateChanged, this, &Client::showNetworks);
    // A new attempt starts the view afresh, unless other networks' lines are in it.
    connect(&session, &Session::connectionAttempted, &rawData_, [this, &network] {
        for (const auto& other : networks_)
            if (other.get() != &network && other->inUse())
                return;
        rawData_.clearView();
    });
    connect(&session, &Session::linkEstablished, &rawData_, &RawData::enableInput);
    connect(&session, &Session::registeredWith, &recentServers_, &RecentServers::remember);
    connect(&session, &Session::everySecondLagTick, this, within(network, [this] {
        inquiries_.expireInquiries();
        dcc_->expire();
    }));
    // Pending inquiries and half-read replies belong to the connection.
    connect(&session, &Session::sessionClosing, this, [this, &network] {
        network.serverMessages().reset();
        inquiries_.clearInquiries(network.id());
        inquiries_.clearPendingLookup();
    });
    connect(&session, &Session::sessionClosed, this,
            within(network, [this, &network] { onSessionClosed(network); }));
    // The user stopped the retries: the conversations kept for them go.
    connect(&session, &Session::stateChanged, this,
            within(network, [this, &session](Session::State state) {
                if (state == Session::State::Disconnected && !session.reconnecting())
                    closeKeptWindows();
            }));
    connect(&session, &Session::registered, this,
            within(network, [this, &network] { onRegistered(network); }));
    wireNetworkSettings(network);
}

void Client::showNetworks()
{
    QList<WindowRegistry::NetworkGroup> groups;
    for (const auto& network : networks_)
        if (network->inUse())
            groups.append({network->id(), network->name(), network->session().isRegistered()});
    windows_.setNetworkGroups(groups);
    followCurrentNetwork();
}

void Client::followCurrentNetwork()
{
    const int current = windows_.currentNetwork();
    if (current == shownNetwork_)
        return;
    shownNetwork_ = current;
    connection_.currentChanged();
    serverView_.clear();
    for (const QString& line : currentNetwork().serverView().lines())
        serverView_.add(line);
}

void Client::onSessionClosed(Network& network)
{
    Session& session = network.session();
    rawData_.endLogForShutdown();
    // A connection lost without the user asking keeps its conversations for the
    // reconnect; any other close ends them.
    if (session.reconnecting()) {
        const QStringList kept = windows_.keepChatWindowsForReconnect();
        if (!kept.isEmpty())
            addStatusLine(QStringLiteral("Kept until the connection is back: ") +
                          kept.join(QStringLiteral(", ")) + u'.');
    } else {
        windows_.closeChatWindowsForDisconnect();
    }
    // Closing the last server connection ends every DCC connection and transfer with it,
    // and switches the file server off.
    for (const auto& other : networks_)
        if (other.get() != &network && other->session().isConnected())
            return;
    dcc_->stopAll();
    options_.fileServer.enabled = false;
    Q_EMIT fileServerSwitchedOff();
}

void Client::onRegistered(Network& network)
{
    Session& session = network.session();
    runConnectSteps(network, !session.registeredByReconnect());
    if (session.registeredByReconnect()) {
        // One JOIN for each channel; the session's queue sends them as comma lists.
        for (const auto& [channel, key] : windows_.channelsToRejoin())
            session.sendLine(Outbound::join(channel, key));
        for (qsizetype i = 0; i < windows_.count(); ++i)
            if (windows_.at(i)->conversationKind == ConversationKind::Private &&
                windows_.at(i)->network == network.id())
                windows_.reconnectWindow(windows_.at(i));
        return;
    }
    // A connection the user asked for starts afresh: what a lost one kept goes.
    closeKeptWindows();
    if (!network.channelToJoin().isEmpty())
        windows_.joinChannel(network.channelToJoin());
}

void Client::wireInbound(Network& network)
{
    // The handlers run with the network active (Network's constructor connects them).
    UserMessages& userMessages = network.userMessages();
    userMessages.setSoundRequestHandler(
        [this, &network](const QString& sender, const QString& text) {
            // Only requests this client would answer count against the answer budget.
            const std::optional<SoundRequest> request = parseSoundRequest(text);
            if (options_.sound.acceptRequests && request &&
                sameName(request->nickname, network.session().currentNickname()) &&
                network.ctcp().takeAnswer())
                sharedSounds_.answerSoundRequest(sender, text);
        });
    userMessages.setDccHandler(
        [this](const UserLine& line, const QString& body) { dcc_->handleCtcp(line, body); });
    // The trigger word offers a chat for the file server.
    userMessages.setFileServerStarter(
        [this](const QString& nick) { dcc_->chats().offerDccChat(nick, true); });
    ServerMessages::Targets replies;
    replies.windows = &windows_;
    replies.inquiries = &inquiries_;
    replies.events = &events_;
    replies.channelModes = [&userMessages](const QString& channel, const QString& modes,
                                           const QString& server) {
        userMessages.applyChannelModes(channel, modes, server);
    };
    replies.labelOf = [&network](const MessageTags& tags) {
        return network.session().batches().labelOf(tags);
    };
    replies.ison = [this, id = network.id()](const QString& parameters) {
        notifyList_.handleIsonAnswer(parameters, id);
    };
    replies.monitor = [this, id = network.id()](int numeric, const QString& parameters) {
        notifyList_.handleMonitorReply(numeric, parameters, id);
    };
    replies.channelList = [this](int numeric, const QString& parameters) {
        channelList_.handleReply(numeric, parameters);
    };
    network.serverMessages().setTargets(std::move(replies));
}

void Client::wireWindows()
{
    // The status strip and the connection buttons follow the current window's network.
    connect(&windows_.picker(), &PickerLayout::displayChanged, this, &Client::followCurrentNetwork);
    // The channel list is asked of the active network.
    ChannelList::Hooks listHooks;
    listHooks.sendLine = [this](const QString& line) { session().sendLine(line); };
    listHooks.statusLine = [this](const QString& text) { addStatusLine(text); };
    listHooks.connected = [this] { return session().isConnected(); };
    listHooks.serverName = [this] { return session().serverPrefix(); };
    listHooks.expectedCount = [this] { return serverMessages().expectedChannelCount(); };
    channelList_.setHooks(std::move(listHooks));
    // Inquiry results go to the window they were asked from, or to the status list.
    inquiries_.setWindowLines([this](const QString& name, const QString& text, int lineClass) {
        ChatWindow* window = windows_.findChannelWindow(name);
        if (!window)
            window = windows_.findPrivateWindow(name);
        if (!window)
            return false;
        windows_.addLine(window, text, lineClass);
        return true;
    });
    connect(&windows_, &WindowRegistry::attentionWanted, &notifications_,
            &AttentionNotifications::onAttentionWanted);
    windows_.setClock(&clock_);
    windows_.setThemeChooser([this](ConversationKind conversationKind, const QString& name) {
        return ChatThemes::windowTheme(programFolder_, options_.display.themeUses, conversationKind,
                                       name);
    });
    // A window's events make sounds only while it is on screen and its sound is on.
    events_.setWindowPlaysSounds(
        [](const ChatWindow* window) { return window->shown && window->soundEnabled; });
    sharedSounds_.setOwnNickname([this] { return session().currentNickname(); });
}

void Client::wireHistory()
{
    // A client without a program folder (a test's) keeps no history.
    if (!QFileInfo(programFolder_).isDir())
        return;
    history_ = std::make_unique<HistoryStore>(HistoryStore::pathIn(programFolder_));
    HistoryStore* store = history_.get();
    connect(store, &HistoryStore::failed, this,
            [this](const QString& line) { statusLog_.add(line); });
    // Every line a window shows, and each network's server messages, go into the store;
    // the network is named as the picker names it (the server list's name, else the server).
    // A line the server dated keeps that time and its msgid.
    // The window gives the line's time (the server's when it gave one) and keeps the row
    // the store gives it, to read on from it when scrolled back.
    windows_.setLineStore(
        {[this, store](const ChatWindow* window) {
             const HistoryOptions& options = options_.history;
             return !store->isOff() && options.enabled &&
                    (window->conversationKind == ConversationKind::Channel || options.privateChats);
         },
         [this, store](ChatWindow* window, const QString& sender, const QString& text,
                       int lineClass, qint64 timeMs) {
             return store->add({networkNumbered(window->network).name(), storedName(*window),
                                timeMs, lineClass, sender, text, windows_.inboundLine().msgid,
                                windows_.inboundLine().history},
                               window->conversationKind != ConversationKind::Channel);
         }});
    wireScrollback();
    for (const auto& network : networks_)
        storeServerMessages(*network);
    // The store follows the history options from the start and as they change.
    const auto followOptions = [this, store] {
        const HistoryOptions& options = options_.history;
        store->setSettings({options.enabled, options.privateChats, options.keepDays});
    };
    followOptions();
    connect(&settingsChanges_, &SettingsChanges::changed, store,
            [followOptions](OptionGroup group) {
                if (group == OptionGroup::History)
                    followOptions();
            });
    connect(&windows_, &WindowRegistry::windowCreated, this, &Client::readPast);
    connect(&windows_, &WindowRegistry::windowDestroying, this, [this](ChatWindow* window) {
        std::erase_if(pastReads_, [window](const auto& read) { return read.second == window; });
        std::erase_if(scrollReads_,
                      [window](const auto& read) { return read.second.window == window; });
    });
    connect(store, &HistoryStore::linesRead, this,
            [this](quint64 request, const QList<HistoryRow>& rows) {
                const auto read = pastReads_.find(request);
                if (read == pastReads_.end())
                    return;
                ChatWindow* window = read->second;
                pastReads_.erase(read);
                windows_.showPast(window, pastLines(rows));
            });
    connect(store, &HistoryStore::logsImported, this,
            [this](int lines, int logs, const QString& error) {
                if (!error.isEmpty())
                    statusLog_.add(QStringLiteral("Logs not imported: ") + error);
                else if (logs == 0)
                    statusLog_.add(QStringLiteral("Every log is in the history already."));
                else
                    statusLog_.add(
                        QStringLiteral("Imported %1 %2 from %3 %4 into the history.")
                            .arg(QLocale().toString(lines),
                                 lines == 1 ? QStringLiteral("line") : QStringLiteral("lines"),
                                 QLocale().toString(logs),
                                 logs == 1 ? QStringLiteral("log") : QStringLiteral("logs")));
            });
}

void Client::importLogs()
{
    if (!history_ || history_->isOff() || !options_.history.enabled) {
        statusLog_.add(QStringLiteral("History is off: no logs can be imported."));
        return;
    }
    LogImport::Setup setup;
    setup.folder = programFolder_ + QStringLiteral("logs");
    // The first network's logs carry no network in their names: they are its lines, under
    // the name it goes by now, else the one of the server last used.
    setup.network = primary_.name();
    const RecentServer& last = options_.servers.recent.front();
    if (setup.network.isEmpty())
        setup.network =
            last.label.compare(last.host, Qt::CaseInsensitive) != 0 ? last.label : last.host;
    if (setup.network.isEmpty()) {
        statusLog_.add(QStringLiteral("Logs not imported: connect to their network first, so "
                                      "that their lines are kept under its name."));
        return;
    }
    setup.ownNickname = options_.user.nickname;
    setup.privateChats = options_.history.privateChats;
    setup.serverKind = LineClass::Server;
    setup.otherKind = LineClass::Other;
    setup.ownKind = LineClass::You;
    history_->importLogs(setup);
    statusLog_.add(
        QStringLiteral("Importing the logs of %1 into the history...").arg(setup.folder));
}

QList<WindowRegistry::PastLine> Client::pastLines(const QList<HistoryRow>& rows)
{
    QList<WindowRegistry::PastLine> past;
    past.reserve(rows.size());
    for (const HistoryRow& row : rows)
        past.push_back({row.line.timeMs, row.line.kind, row.line.text, row.id});
    return past;
}

QString Client::storedName(const ChatWindow& window)
{
    // A DCC chat is kept apart from the private chat with the same peer.
    return window.conversationKind == ConversationKind::DccChat
               ? QStringLiteral("=") + window.windowName()
               : window.windowName();
}

bool Client::storesAs(const ChatWindow& window, const QString& network, const QString& name)
{
    return window.isChat() && storedName(window).compare(name, Qt::CaseInsensitive) == 0 &&
           networkNumbered(window.network).name().compare(network, Qt::CaseInsensitive) == 0;
}

ChatWindow* Client::windowOfStoredLines(const QString& network, const QString& name)
{
    ChatWindow* found = nullptr;
    for (qsizetype i = 0; i < windows_.count() && !found; ++i) {
        if (storesAs(*windows_.at(i), network, name))
            found = windows_.at(i);
    }
    // A network named otherwise now (another server of it, or not connected) keeps its
    // windows: one of the same name serves.
    for (qsizetype i = 0; i < windows_.count() && !found; ++i) {
        ChatWindow* w = windows_.at(i);
        if (w->isChat() && storedName(*w).compare(name, Qt::CaseInsensitive) == 0)
            found = w;
    }
    if (!found && name.startsWith(u'='))
        statusLog_.add(
            QStringLiteral("The DCC Chat with %1 is closed: it can only be opened again by a new "
                           "DCC Chat with %1.")
                .arg(name.mid(1)));
    return found;
}

void Client::forgetHistory(ChatWindow* window)
{
    if (!history_ || !window || !window->isChat())
        return;
    const QString network = networkNumbered(window->network).name();
    const QString name = storedName(*window);
    prompts_.askYesNo(
        QStringLiteral("Forget every line of %1 kept in the history? This cannot be undone.")
            .arg(window->windowName()),
        [this, network, name](bool yes) {
            if (!yes || !history_)
                return;
            history_->forgetWindow(network, name);
            // What the window still shows stays; nothing beyond it can be read back.
            for (qsizetype i = 0; i < windows_.count(); ++i) {
                ChatWindow* w = windows_.at(i);
                if (storesAs(*w, network, name)) {
                    w->document->setMoreBefore(false);
                    w->document->setMoreAfter(false);
                }
            }
            statusLog_.add(QStringLiteral("History of %1 forgotten").arg(name));
        });
}

// A window scrolled past what it keeps in memory reads on from the store.
void Client::wireScrollback()
{
    HistoryStore* store = history_.get();
    const auto ask = [this, store](bool older) {
        return [this, store, older](ChatWindow* window, ChatStorePlace place, int count) {
            const QString network = networkNumbered(window->network).name();
            const HistoryPosition at{place.timeMs, place.row};
            const quint64 request =
                older ? store->readLinesBefore(network, storedName(*window), at, count)
                      : store->readLinesAfter(network, storedName(*window), at, count);
            scrollReads_[request] = {window, older ? ScrollRead::Older : ScrollRead::Newer};
        };
    };
    connect(&windows_, &WindowRegistry::olderLinesWanted, this, ask(true));
    connect(&windows_, &WindowRegistry::newerLinesWanted, this, ask(false));
    connect(store, &HistoryStore::linesRead, this,
            [this](quint64 request, const QList<HistoryRow>& rows) {
                const auto read = scrollReads_.find(request);
                if (read == scrollReads_.end())
                    return;
                const ScrollRead asked = read->second;
                scrollReads_.erase(read);
                if (asked.kind == ScrollRead::Older)
                    windows_.showOlder(asked.window, pastLines(rows));
                else if (asked.kind == ScrollRead::Newer)
                    windows_.showNewer(asked.window, pastLines(rows));
                else
                    windows_.showAround(asked.window, pastLines(rows), asked.row);
            });
}

void Client::showStoredLine(ChatWindow* window, qint64 row)
{
    if (!history_ || !window || !window->isChat() || windows_.revealStored(window, row))
        return;
    // As many lines as a page of scrolling reads, the line in the middle.
    const quint64 request = history_->readLinesAround(
        networkNumbered(window->network).name(), storedName(*window), row,
        window->document ? WindowRegistry::scrollbackPage(*window->document)
                         : WindowRegistry::ScrollbackPage);
    scrollReads_[request] = {window, ScrollRead::Around, row};
}

void Client::fetchHistoryOn(Network& network)
{
    if (!historyFetch_) {
        historyFetch_ =
            std::make_unique<HistoryFetch>(history_.get(), [this](int id, const QString& line) {
                networkNumbered(id).session().sendLine(line);
            });
        // Live lines shown while a channel's past is fetched are not shown again from it.
        connect(&windows_, &WindowRegistry::lineShown, historyFetch_.get(),
                [this](ChatWindow* window) {
                    if (window->conversationKind == ConversationKind::Channel)
                        historyFetch_->noteShown(window->network, window->windowName(),
                                                 windows_.inboundLine().msgid);
                });
    }
    const int id = network.id();
    Session& session = network.session();
    UserMessages& messages = network.userMessages();
    messages.setOwnJoinHandler([this, &network, &session](const QString& channel) {
        const CapNegotiation& caps = session.capabilities();
        if ((caps.isEnabled(QStringLiteral("chathistory")) ||
             caps.isEnabled(QStringLiteral("draft/chathistory"))) &&
            caps.isEnabled(QStringLiteral("batch")) &&
            caps.isEnabled(QStringLiteral("server-time")))
            historyFetch_->joined(network.id(), network.name(), channel,
                                  options_.history.fetchLines);
    });
    messages.setReplayShown([this, id](const QString& channel, const QString& msgid) {
        return historyFetch_->shown(id, channel, msgid);
    });
    connect(&session, &Session::batchClosed, historyFetch_.get(),
            [this, id](const OpenBatches::Batch& batch) {
                if (batch.type == QLatin1String("chathistory"))
                    historyFetch_->finished(id, batch.parameters.value(0));
            });
    connect(&session, &Session::sessionClosed, historyFetch_.get(),
            [this, id] { historyFetch_->forgetNetwork(id); });
}

void Client::readPast(ChatWindow* window)
{
    const bool privateChat = window->conversationKind == ConversationKind::Private;
    const HistoryStore::Settings& settings = history_->settings();
    if ((!privateChat && window->conversationKind != ConversationKind::Channel) ||
        history_->isOff() || !settings.enabled || (privateChat && !settings.privateChats) ||
        options_.history.reopenLines <= 0)
        return;
    windows_.awaitPast(window);
    pastReads_[history_->readLastLines(networkNumbered(window->network).name(), storedName(*window),
                                       options_.history.reopenLines)] = window;
}

void Client::storeServerMessages(Network& network)
{
    if (!history_)
        return;
    HistoryStore* store = history_.get();
    connect(&network.serverView(), &LineLog::lineAdded, store,
            [this, store, &network](const QString& text) {
                store->add({network.name(), QStringLiteral("(server)"),
                            clock_.now().toMSecsSinceEpoch(), LineClass::Server, QString(), text,
                            QString()});
            });
}

void Client::wireCommands()
{
    CommandParser::Hooks& hooks = commands_.hooks();
    using Ask = void (UserActions::*)(const QString&, const QString&, ChatWindow*);
    const auto ask = [this](Ask action) {
        return [this, action](const QString& s, const QString& a, ChatWindow* w) {
            (userActions_.*action)(s, a, w);
        };
    };
    hooks.whoisUser = ask(&UserActions::whoisUser);
    hooks.versionUser = ask(&UserActions::versionUser);
    hooks.timeUser = ask(&UserActions::timeUser);
    hooks.pingUser = ask(&UserActions::pingUser);
    hooks.namesChannel = ask(&UserActions::namesChannel);
    hooks.lookupUser = ask(&UserActions::lookupUser);
    hooks.ownNickname = [this] { return session().currentNickname(); };
    hooks.setNickname = [this](const QString& nick) { session().setNickname(nick); };
    hooks.connectTo = [this](const QString& host, int port, const QString& password) {
        connectNetwork(networkForHost(host, port), host, port, password, false);
    };
    hooks.lookupPending = [this] { return inquiries_.lookupPending(); };
    hooks.echoesOwnLines = [this] {
        return session().capabilities().isEnabled(QStringLiteral("echo-message"));
    };
    userActions_.setLabeledSender(
        [this](const QString& line) { return session().sendLabeled(line); });
    hooks.openFile = [](const QString& fileName) {
        return QFileInfo::exists(fileName) &&
               QDesktopServices::openUrl(QUrl::fromLocalFile(fileName));
    };
    hooks.playSound = [this](ChatWindow*, const QString& file) {
        const QString path = sharedSounds_.soundFile(file.trimmed());
        if (!path.isEmpty())
            sounds_.playSound(path, false);
    };
}

void Client::wireSettings()
{
    // A recent server is connected beside the networks in use, or again if it is one.
    recentServers_.setConnector([this](const QString& host, int port, const QString& label) {
        networkForHost(host, port).session().connectToKnownHost(host, port, label);
    });
    // Consumers read an option once and follow the changes of its group; a read of the
    // settings file changes every group.
    connect(this, &Client::settingsLoaded, &settingsChanges_, &SettingsChanges::announceAll);
    connect(&settingsChanges_, &SettingsChanges::changed, &windows_, [this](OptionGroup group) {
        if (group == OptionGroup::Display || group == OptionGroup::History)
            windows_.followDisplayOptions();
    });
}

void Client::wireDcc(Prompts& prompts)
{
    DccContext context;
    context.sendLine = [this](const QString& line) { session().sendLine(line); };
    context.ownNickname = [this] { return session().currentNickname(); };
    // Offers carry an IPv4 address, also when the server is reached over IPv6.
    context.ownAddress = [this] { return session().dccOfferAddress(); };
    context.windows = &windows_;
    context.status = &statusLog_;
    context.events = &events_;
    context.options = &options_;
    context.prompts = &prompts;
    context.ignoreList = &ignoreList_;
    context.clock = &clock_;
    context.receiveFolder = programFolder_ + QStringLiteral("Received Files/");
    // A peer names a sound by its file name only: nothing outside the sound folder plays.
    context.playSharedSound = [this](const QString& file) { sharedSounds_.playReceived(file); };
    context.peerOnNetwork = [this](const QString& nick) {
        return windows_.grouped() ? nick + QStringLiteral(" (") + activeNetwork().name() + u')'
                                  : nick;
    };
    dcc_ = std::make_unique<DccService>(std::move(context), this);
    CommandParser::Hooks& hooks = commands_.hooks();
    hooks.offerDccChat = [this](const QString& nick) { dcc_->chats().offerDccChat(nick); };
    hooks.offerDccSend = [this](const QString& nick, const QString& folder, const QString& file) {
        dcc_->sends().sendFile(nick, file, folder);
    };
    hooks.writeDccChat = [this](ChatWindow* window, const QByteArray& bytes) {
        dcc_->writeDccChat(window, bytes);
    };
    connect(&userActions_, &UserActions::dccChatRequested, this,
            [this](const QString& nick) { dcc_->chats().offerDccChat(nick); });
    sharedSounds_.setFileOffer(
        [this](const QString& nick, const QString& folder, const QString& file) {
            dcc_->sends().sendFile(nick, file, folder);
        });
    wireFileServer();
}

namespace {
// The file server's view of one DCC chat offered for it: what it says goes over the chat
// and into the chat's window as the user's own line, and the files it hands out leave
// by DCC send.
class FileServerChatPeer : public FileServerPeer
{
public:
    FileServerChatPeer(DccChatSession& chat, WindowRegistry& windows,
                       std::function<QString()> ownNickname, SharedSounds::FileOffer offer)
        : chat_(chat), windows_(windows), ownNickname_(std::move(ownNickname)),
          offer_(std::move(offer))
    {
    }
    QString peerNickname() const override { return chat_.peerNickname(); }
    void sendLine(const QString& text) override
    {
        chat_.sendLine(text);
        if (chat_.window())
            windows_.addLine(chat_.window(), u'<' + ownNickname_() + QStringLiteral("> ") + text,
                             LineClass::You);
    }
    void offerFile(const QString& folder, const QString& fileName) override
    {
        offer_(chat_.peerNickname(), folder, fileName);
    }
    qint64 bytesWaiting() const override { return chat_.bytesToWrite(); }

private:
    DccChatSession& chat_;
    WindowRegistry& windows_;
    std::function<QString()> ownNickname_;
    SharedSounds::FileOffer offer_;
};
} // namespace

void Client::wireFileServer()
{
    // Open sessions count against "Max. Simultaneous Users" beside the offers still
    // waiting.
    dcc_->chats().setFileServerUsers(
        [this] { return options_.fileServer.maxUsers - fileServer_.userCount(); });
    dcc_->chats().setFileServerStarter([this](DccChatSession& chat) {
        auto peer = std::make_unique<FileServerChatPeer>(
            chat, windows_, [this] { return dcc_->context().ownNickname(); },
            [this](const QString& nick, const QString& folder, const QString& file) {
                dcc_->sends().sendFile(nick, file, folder);
            });
        FileServerPeer& served = *peer;
        fileServerPeers_[&chat] = std::move(peer);
        chat.setLineHook([this](DccChatSession& from, const QString& line) {
            const auto it = fileServerPeers_.find(&from);
            if (it != fileServerPeers_.end())
                fileServer_.handleLine(*it->second, line);
        });
        // One command at a time: the next waits while a listing goes out, which goes on
        // as the peer takes what was sent.
        chat.setLineGate([this, &chat] {
            const auto it = fileServerPeers_.find(&chat);
            return it == fileServerPeers_.end() || !fileServer_.busy(*it->second);
        });
        connect(&chat, &DccChatSession::bytesWritten, &fileServerLinks_, [this, &chat] {
            const auto it = fileServerPeers_.find(&chat);
            if (it == fileServerPeers_.end())
                return;
            fileServer_.resume(*it->second);
            if (!fileServer_.busy(*it->second))
                chat.showWaitingLines();
        });
        // However the chat ends, its session ends with it, so the user count stays true.
        connect(&chat, &DccChatSession::terminated, &fileServerLinks_,
                [this](DccChatSession* ended) { endFileServerSession(ended); });
        connect(&chat, &QObject::destroyed, &fileServerLinks_,
                [this](QObject* gone) { endFileServerSession(gone); });
        fileServer_.startSession(served);
    });
}

void Client::endFileServerSession(const QObject* chat)
{
    const auto it = fileServerPeers_.find(chat);
    if (it == fileServerPeers_.end())
        return;
    fileServer_.endSession(*it->second);
    fileServerPeers_.erase(it);
}

void Client::closeKeptWindows()
{
    const int network = windows_.activeNetwork();
    for (qsizetype i = windows_.count() - 1; i >= 0; --i)
        if (windows_.at(i)->disconnected && windows_.at(i)->network == network)
            windows_.destroyChatWindow(windows_.at(i), false);
}

void Client::watchNotifyList(Network& network)
{
    const int id = network.id();
    Session& session = network.session();
    // Registration starts from a clean slate, whatever was polled while disconnected; a
    // server that offers MONITOR watches the list, any other is polled.
    connect(&session, &Session::lagTimerStarted, this, within(network, [this, id, &session] {
        notifyList_.resetPresence(id);
        const ServerFeatures& features = session.serverFeatures();
        if (features.has(QStringLiteral("MONITOR")))
            notifyList_.startMonitor(id, features.value(QStringLiteral("MONITOR")).toInt());
        else
            notifyList_.sendIson(id);
    }));
    connect(&session, &Session::everySecondLagTick, this,
            within(network, [this, id] { notifyList_.sendIson(id); }));
    connect(&session, &Session::sessionClosed, this, [this, id] { notifyList_.resetPresence(id); });
}

void Client::wireNotifyList()
{
    // One list for every network; with two or more in use, a hit names its network.
    notifyList_.setNetworkLabel([this](int network) {
        return windows_.grouped() ? networkNumbered(network).name() : QString();
    });
    inquiries_.setActiveNetwork([this] { return windows_.activeNetwork(); });
    inquiries_.registerAction(QStringLiteral("radar"),
                              [this](PendingInquiry& record) { return notifyList_.radar(record); });
    // The user-detail requests, with no window to show in.
    const QString radar = QStringLiteral("radar");
    NotifyList::Queries queries;
    queries.ping = [this, radar](const QString& nick) {
        userActions_.pingUser(nick, radar, nullptr);
    };
    queries.version = [this, radar](const QString& nick) {
        userActions_.versionUser(nick, radar, nullptr);
    };
    queries.time = [this, radar](const QString& nick) {
        userActions_.timeUser(nick, radar, nullptr);
    };
    queries.whois = [this, radar](const QString& nick) {
        userActions_.whoisUser(nick, radar, nullptr);
    };
    notifyList_.setQueries(std::move(queries));
}

void Client::wireScripts()
{
    // Script objects answer on the session's own sendLine, the path typed lines take.
    Behaviours::Hooks hooks;
    hooks.ownNickname = [this] { return session().currentNickname(); };
    hooks.kickBan = [this](ChatWindow* window, const QString& nick) {
        userActions_.runNickAction(QStringLiteral("Kick-Ban"), window, {nick});
    };
    hooks.sendFile = [this](const QString& nick, const QString& folder, const QString& file) {
        if (commands_.hooks().offerDccSend)
            commands_.hooks().offerDccSend(nick, folder, file);
    };
    behaviours_.setHooks(std::move(hooks));
    events_.setScriptObjects(&scripts_);
    events_.setBehaviourRunner([this](const ScriptObjectRef& object, const ChatWindow* window,
                                      Event event, const EventSlots& eventSlots) {
        behaviours_.run(object, window, event, eventSlots);
    });
    // An event is raised inside the scope of the network it happened on.
    events_.setNetworkTest(
        [this](const QString& network) { return activeNetwork().answersTo(network); });
    // The script in use is remembered at shutdown by its name.
    connect(&scripts_, &Scripts::changed, this,
            [this] { options_.scripts.lastScript = scripts_.currentName(); });
}

void Client::openRecentTheme()
{
    if (stored_.editorTheme.isEmpty())
        return;
    // The name is kept lower case; the editor shows the file's own capitals.
    const QString path =
        ThemeFile::findInThemesFolder(programFolder_, stored_.editorTheme + QStringLiteral(".qth"));
    if (!path.isEmpty())
        themeEditor_.open(ThemeItems::nameFromFile(path));
}

void Client::loadLastScript()
{
    scripts_.loadLast(options_.scripts.lastScript);
}

void Client::loadMenuMod()
{
    menuMods_.loadCurrent();
}

bool Client::connectToAddress(const QString& address)
{
    const QUrl url(address, QUrl::StrictMode);
    const bool tls = url.scheme().compare(QStringLiteral("ircs"), Qt::CaseInsensitive) == 0;
    if (!url.isValid() ||
        (!tls && url.scheme().compare(QStringLiteral("irc"), Qt::CaseInsensitive) != 0) ||
        url.host().isEmpty())
        return false;
    const int port = url.port(tls ? 6697 : 6667);
    if (port <= 0 || port > 65535)
        return false;
    QString channel = url.path();
    if (channel.startsWith(u'/'))
        channel.remove(0, 1);
    if (!url.fragment().isEmpty())
        channel = u'#' + url.fragment(); // irc://host/#chan puts the name in the fragment
    if (!channel.isEmpty() && !channel.startsWith(u'#') && !channel.startsWith(u'&'))
        channel.prepend(u'#');
    Network& network = networkForHost(url.host(), port);
    network.setChannelToJoin(channel);
    // irc://user:password@host: the server's password (a bouncer's login).
    connectNetwork(network, url.host(), port, url.password(), tls);
    return true;
}

void Client::connectNetwork(Network& network, const QString& host, int port,
                            const QString& password, bool tls)
{
    network.session().setServerPassword(host, password);
    network.session().connectToKnownHost(host, port, host, tls);
}

Network& Client::networkForHost(const QString& host, int port)
{
    Network* unused = nullptr;
    for (const auto& network : networks_) {
        const Session& session = network->session();
        if (network->inUse() && session.host().compare(host, Qt::CaseInsensitive) == 0 &&
            (port == 0 || session.port() % RegisteredPortOffset == port))
            return *network;
        if (!unused && !network->inUse())
            unused = network.get();
    }
    return unused ? *unused : openNetwork();
}

QString Client::loginName()
{
    for (const char* variable : {"USER", "LOGNAME"}) {
        const QString name = qEnvironmentVariable(variable);
        if (!name.isEmpty())
            return name;
    }
    if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_name)
        return QString::fromLocal8Bit(entry->pw_name);
    return {};
}

// A new program folder starts with the login name as the nickname, rather than the one
// every other new user has, when servers accept it as a nickname. A stored quorl.ini is
// never touched.
bool Client::startNewSettings(const QString& programFolder, const QString& login)
{
    const QString fileName = SettingsFile::fileName(programFolder);
    if (!isValidNickname(login))
        return false;
    // A new folder's quorl.ini is the shipped one, which names no nickname; a file that
    // names one is the user's and stays as it is.
    PrivateProfile file;
    if (QFileInfo::exists(fileName) &&
        (!file.load(fileName) || file.contains(QStringLiteral("USER"), QStringLiteral("lastnick"))))
        return false;
    file.setValue(QStringLiteral("USER"), QStringLiteral("nicks"), login + u',');
    file.setValue(QStringLiteral("USER"), QStringLiteral("lastnick"), login);
    return file.save(fileName);
}

bool Client::readPosterSettings()
{
    SettingsFile file(settingsFileName());
    const bool ok = file.load();
    file.readPoster(options_);
    return ok;
}

void Client::loadPoster()
{
    AppearanceOptions& look = options_.appearance;
    if (look.noPoster) {
        poster_.load(programFolder_, Poster::noPosterName(), {});
        return;
    }
    poster_.load(programFolder_, look.lastPoster,
                 [this](const QString& text) { addStatusLine(text); });
}

bool Client::readSettings()
{
    SettingsFile file(settingsFileName());
    if (!file.load())
        return false;
    file.readSettings(options_, stored_);
    for (const QString& key : file.problems())
        qWarning("quorl.ini: the value of %s is not used", qPrintable(key));
    ignoreList_.restorePermanent(stored_.permanentIgnores);
    notifyList_.setNicknames(options_.notify.nicknames);
    options_.servers.serverListBookmark = stored_.serverListBookmark;
    RecentServerSlots recent;
    for (size_t n = 0; n < recent.size(); ++n) {
        const RecentServerSlot& slot = stored_.recentServers.at(n);
        if (slot.inUse())
            recent.at(n) = RecentServer{slot.label, slot.host, slot.port};
    }
    recentServers_.setSlots(recent);
    for (const auto& network : networks_)
        network->session().setNickname(options_.user.nickname);
    openRecentTheme();
    settingsRead_ = true;
    Q_EMIT settingsLoaded();
    return true;
}

bool Client::readWindowPlacement()
{
    SettingsFile file(settingsFileName());
    if (!file.load())
        return false;
    file.readWindowPlacement(stored_);
    return true;
}

bool Client::writeSettings()
{
    stored_.permanentIgnores = ignoreList_.permanentNicknames();
    options_.notify.nicknames = notifyList_.nicknames();
    stored_.serverListBookmark = options_.servers.serverListBookmark;
    stored_.editorTheme = themeEditor_.isOpen() ? themeEditor_.record().name.toLower() : QString();
    for (size_t n = 0; n < options_.servers.recent.size(); ++n) {
        const RecentServer& entry = options_.servers.recent.at(n);
        RecentServerSlot& slot = stored_.recentServers.at(n);
        // A slot no longer in use leaves the file.
        if (!entry.label.isEmpty())
            slot = RecentServerSlot{entry.label, entry.host, entry.port};
        else
            slot.label.clear();
    }
    SettingsFile file(settingsFileName());
    // Keys of other releases in the file stay; a file that cannot be read is not replaced.
    bool ok = file.load();
    if (ok) {
        file.writeSettings(options_, stored_);
        ok = file.save();
    }
    if (!ok)
        addStatusLine(QStringLiteral("Unable to write to ") + settingsFileName());
    return ok;
}

void Client::shutdown()
{
    if (shuttingDown_)
        return;
    shuttingDown_ = true;
    addStatusLine(QStringLiteral("Shutting Down..."));
    rawData_.endLogForShutdown();
    storeOpenChannels();
    for (const auto& network : networks_)
        network->session().quitForShutdown();
    windows_.closeAllWindows();
    dcc_->stopAll();
    serverTree_.save(serverListPath());
    options_.servers.serverListBookmark = serverTree_.bookmark();
    if (settingsRead_)
        writeSettings();
}

void Client::loadServerList()
{
    serverTree_.load(serverListPath(), options_.servers.serverListBookmark);
}

bool Client::connectToSelectedServer()
{
    // A double-click reaches here too, and must not start a second connection.
    const auto target = ServerTree::targetOf(serverTree_.selected());
    if (!target)
        return false;
    Network& network = networkForHost(target->host);
    if (network.inUse())
        return false;
    network.session().connectToServer(target->host, target->portList, target->description);
    return true;
}
