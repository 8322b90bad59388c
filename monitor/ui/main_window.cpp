// main_window.cpp - the main window: start-up, menus, toolbar, ports.
#include "main_window.h"

#include <sys/utsname.h>

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QToolBar>
#include <cstring>
#include <utility>

#include "about_dialog.h"
#include "adapter_dialog.h"
#include "command_table.h"
#include "drawn_images.h"
#include "filter_dialog.h"
#include "help_window.h"
#include "monitor_settings.h"
#include "packet_window.h"
#include "pktlink.h"
#include "print_command.h"
#include "shipped_decoders.h"

namespace qmx::ui {

namespace {

constexpr int kServiceWatchMs = 1000;
constexpr const char *kFileFilter = "Network Monitor Files (*.qmx)";

// The Linux layer stands for the supported platforms of the monitor.
bool SupportedPlatform() {
    utsname name{};
    return ::uname(&name) == 0 && std::strcmp(name.sysname, "Linux") == 0;
}

} // namespace

// The packet window's side of the forwarded commands: each goes to the
// packet view's member of the same meaning.
class MainWindow::PacketViewTarget : public CommandTarget {
public:
    PacketViewTarget(PacketView &view, QWidget *window) : view_(view), window_(window) {}

    // The view checks its menu items itself.
    void OnCommand(int id) override {
        if (const int level = LevelOfCommand(id); level != 0) {
            view_.ToggleLevel(level);
            return;
        }
        switch (id) {
        case kCmdDetails: view_.ToggleDetails(); break;
        case kCmdOpen: view_.FileOpen(); break;
        case kCmdClose: view_.FileClose(); break;
        case kCmdSave: view_.FileSave(); break;
        case kCmdSaveAs: view_.FileSaveAs(); break;
        case kCmdRefresh: view_.Refresh(); break;
        case kCmdClear: view_.Clear(); break;
        case kCmdToScreen: view_.CaptureToScreen(); break;
        case kCmdToDisk: view_.CaptureToDisk(); break;
        case kCmdStop: view_.StopCapture(); break;
        case kCmdPrint: PrintPacketListing(view_, window_, QDir::home().filePath("QmxPrint.pdf")); break;
        default: break;
        }
    }

private:
    PacketView &view_;
    QWidget *window_;
};

MainWindow::MainWindow(MonitorOptions options, QWidget *parent)
    : QMainWindow(parent), options_(std::move(options)) {
    setObjectName("QMX");
    setWindowTitle(kCaption);
    setWindowIcon(ProgramIcon());
    resize(800, 600);
}

MainWindow::~MainWindow() { Shutdown(); }

bool MainWindow::Initialise() {
    Step("platform");
    if (!SupportedPlatform()) {
        QMessageBox::critical(nullptr, "QMX", "Running on invalid Windows version");
        return false;
    }
    BuildMenus();
    BuildToolbar();
    status_ = new MonitorStatusBar(this);
    setStatusBar(status_);
    statusForwarder_.bar = status_;
    Step("toolbar and status bar");

    WriteBuildValue(options_.version.c_str());
    Step("Build");
    // Counts beyond their range are used as their most and said once, as
    // the last text of the start-up.
    std::string screenNotice;
    std::string diskNotice;
    const uint32_t maxScreenRows =
        ReadCountSetting("MaxScreenRows", kDefaultMaxScreenRows, kMaxCountSetting, &screenNotice);
    Step("MaxScreenRows");

    packetWindow_ = new PacketWindow(this);
    setCentralWidget(packetWindow_);
    buffer_.AllocateBuffer(maxScreenRows, this);
    PacketViewConfig config;
    config.maxScreenRows = maxScreenRows;
    // MaxDiskRows is read as the packet view is made.
    config.rowsPerPage = ReadCountSetting("MaxDiskRows", kDefaultMaxDiskRows, kMaxCountSetting, &diskNotice);
    config.workingFile = options_.workingFile;
    WindowPorts ports;
    ports.status = status_;
    ports.tree = packetWindow_;
    ports.hex = packetWindow_;
    ports.caption = this;
    ports.commands = this;
    ports.messages = this;
    ports.loop = this;
    ports.dialogs = this;
    view_ = std::make_unique<PacketView>(table_, buffer_, ports, config);
    packetWindow_->AttachView(view_.get());
    // Checks the view switches' menu items and sets their buttons.
    view_->LoadViewSettings(kQmxKey);
    Step("packet window and ring");

    // The first start registers the decoders shipped beside the program;
    // said after the loading's own text, so that it is the one that stays.
    std::string registration;
    const ShippedDecoders shipped = RegisterShippedDecoders(kQmxKey, &registration);
    table_.LoadDecoders(kQmxKey, &statusForwarder_);
    if (shipped != ShippedDecoders::AlreadyListed) statusForwarder_.ShowStatus(registration.c_str());
    const std::string notices = screenNotice + (!screenNotice.empty() && !diskNotice.empty() ? "; " : "") + diskNotice;
    if (!notices.empty()) statusForwarder_.ShowStatus(notices.c_str());
    table_.SetContentFilter(&contentFilter_);
    // A decoder that makes no progress is named on the status line, from
    // whichever thread decodes.
    table_.SetStatusSink(&statusForwarder_);
    Step("decoders");

    link_ = std::make_unique<CaptureLink>(buffer_);
    // A driver that cannot be connected is not reported: the adapters
    // still list, and a capture then delivers no frames.
    link_->Connect();
    viewTarget_ = std::make_unique<PacketViewTarget>(*view_, this);
    FramePorts framePorts{this, this, status_, this};
    frame_ = std::make_unique<MonitorFrame>(*link_, framePorts);
    frame_->AddCommandTarget(viewTarget_.get());
    connect(&serviceWatch_, &QTimer::timeout, this, &MainWindow::WatchCaptureService);
    serviceWatch_.start(kServiceWatchMs);
    Step("driver");

    EnableCommand(kCmdPrint, false);
    RestorePlacement();
    show();
    Step("shown");
    return true;
}

void MainWindow::Shutdown() {
    if (shutDown_) return;
    shutDown_ = true;
    serviceWatch_.stop();
    if (link_) {
        link_->Unbind();
        link_->Disconnect();
    }
    if (view_) {
        view_->SaveViewSettings(kQmxKey);
        packetWindow_->DetachView();
        view_.reset();
    }
}

void MainWindow::RestorePlacement() {
    const std::optional<WindowRect> rect = ReadWindowRect();
    if (!rect) return;
    setGeometry(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top);
}

void MainWindow::WatchCaptureService() {
    std::string reason;
    if (!link_ || !link_->bound() || link_->ServiceAlive(&reason)) return;
    view_->CaptureSourceLost(reason.c_str());
    frame_->ServiceLost();
}

// ---- menus and toolbar ----

void MainWindow::BuildMenus() {
    for (const MenuInfo &menuInfo : Menus()) {
        QMenu *menu = menuBar()->addMenu(menuInfo.title);
        for (const CommandInfo &command : Commands()) {
            if (command.menu != menuInfo.menu) continue;
            if (command.separatorBefore && !menu->isEmpty()) menu->addSeparator();
            QAction *action = menu->addAction(command.menuText);
            action->setObjectName(QString("menu%1").arg(command.id));
            action->setCheckable(command.checkable);
            action->setChecked(command.checkedAtStart);
            action->setEnabled(command.enabledAtStart);
            if (command.accelerator != nullptr) {
                action->setShortcut(QKeySequence(command.accelerator));
                action->setShortcutContext(Qt::WindowShortcut);
            }
            const int id = command.id;
            connect(action, &QAction::triggered, this, [this, id] { Command(id, CommandSource::Menu); });
            menuActions_[id] = action;
        }
    }
}

void MainWindow::BuildToolbar() {
    toolbar_ = addToolBar("Toolbar");
    toolbar_->setObjectName("110");
    toolbar_->setIconSize(QSize(kImageSize, kImageSize));
    toolbar_->setMovable(false);
    toolbar_->setFloatable(false);
    toolbar_->setContextMenuPolicy(Qt::PreventContextMenu);
    for (int id : ToolbarButtons()) {
        if (id == kToolbarGap) {
            toolbar_->addSeparator();
            continue;
        }
        const CommandInfo *command = FindCommand(id);
        QAction *action = toolbar_->addAction(QIcon(ToolbarPixmap(ToolbarImage(id))), command->tooltip);
        action->setObjectName(QString("button%1").arg(id));
        action->setToolTip(command->tooltip);
        action->setEnabled(command->enabledAtStart);
        // Details and the levels are check buttons, pressed while the switch is off.
        const bool checkButton = command->checkable && !IsCaptureCommand(id);
        action->setCheckable(checkButton);
        action->setChecked(checkButton && !command->checkedAtStart);
        connect(action, &QAction::triggered, this, [this, id] { Command(id, CommandSource::Toolbar); });
        toolbarActions_[id] = action;
    }
}

QAction *MainWindow::menuAction(int id) const {
    const auto it = menuActions_.find(id);
    return it != menuActions_.end() ? it->second : nullptr;
}

QAction *MainWindow::toolbarAction(int id) const {
    const auto it = toolbarActions_.find(id);
    return it != toolbarActions_.end() ? it->second : nullptr;
}

void MainWindow::Command(int id, CommandSource source) {
    if (frame_) frame_->OnCommand(id, source);
}

// ---- ports ----

void MainWindow::SetCaption(const char *text) { setWindowTitle(QString::fromLocal8Bit(text)); }

void MainWindow::EnableCommand(int id, bool on) {
    if (QAction *action = menuAction(id)) action->setEnabled(on);
    if (QAction *action = toolbarAction(id)) action->setEnabled(on);
}

void MainWindow::CheckCommand(int id, bool on) {
    if (QAction *action = menuAction(id)) action->setChecked(on);
    QAction *button = toolbarAction(id);
    if (button != nullptr && !IsCaptureCommand(id)) button->setChecked(!on);
}

void MainWindow::Beep() { QApplication::beep(); }

void MainWindow::ShowMessageBox(const char *text, const char *caption) {
    QMessageBox box(QMessageBox::NoIcon, QString::fromLocal8Bit(caption), QString::fromLocal8Bit(text),
                    QMessageBox::Ok);
    box.exec();
}

bool MainWindow::AskYesNo(const char *text, const char *caption) {
    QMessageBox box(QMessageBox::Question, QString::fromLocal8Bit(caption), QString::fromLocal8Bit(text),
                    QMessageBox::Yes | QMessageBox::No, this);
    box.setObjectName("QuestionBox");
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

void MainWindow::DispatchPendingMessages(int maxMilliseconds) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, maxMilliseconds);
}

void MainWindow::PostCommand(int id) {
    QPointer<MainWindow> self(this);
    QMetaObject::invokeMethod(
        this, [self, id] { if (self && self->viewTarget_) self->viewTarget_->OnCommand(id); }, Qt::QueuedConnection);
}

bool MainWindow::ShiftHeld() {
    return (QGuiApplication::queryKeyboardModifiers() & Qt::ShiftModifier) != 0;
}

bool MainWindow::ChooseFileToOpen(std::string *path) {
    if (!fileToOpen_.empty()) {
        *path = std::exchange(fileToOpen_, std::string());
        return true;
    }
    if (options_.fileChoices != nullptr) return options_.fileChoices->ChooseFileToOpen(path);
    return RunFileDialog(false, path);
}

void MainWindow::OpenFile(const std::string &path) {
    fileToOpen_ = path;
    Command(kCmdOpen, CommandSource::Menu);
    fileToOpen_.clear();
}

bool MainWindow::ChooseFileToSave(std::string *path) {
    if (options_.fileChoices != nullptr) return options_.fileChoices->ChooseFileToSave(path);
    return RunFileDialog(true, path);
}

bool MainWindow::RunFileDialog(bool save, std::string *path) {
    QFileDialog dialog(this, save ? "Save As" : "Open", QString(), kFileFilter);
    dialog.setObjectName(save ? "SaveFileDialog" : "OpenFileDialog");
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // Save As replaces an existing file, as the command says.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, save);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
    *path = QFile::encodeName(dialog.selectedFiles().first()).toStdString();
    return true;
}

bool MainWindow::ChooseAdapter(const std::vector<std::string> &entries, std::string *chosen) {
    AdapterDialog dialog(entries, this);
    if (dialog.exec() != QDialog::Accepted) return false;
    *chosen = dialog.chosenEntry();
    return true;
}

void MainWindow::ToggleToolbarButton(int id) {
    QAction *button = toolbarAction(id);
    if (button != nullptr && button->isCheckable()) button->toggle();
}

void MainWindow::ShowAbout() {
    ShowAboutDialog(this);
}

void MainWindow::ShowHelpTopics() {
    const QString contents = HelpContentsPath();
    if (!QFile::exists(contents)) {
        QMessageBox::warning(this, "QMX Help", QString("The help file %1 cannot be found.").arg(contents));
        return;
    }
    OpenHelpWindow(this, contents);
}

void MainWindow::ShowFilterSettings(CaptureLink &link) {
    filterSettings_.handle = link.handle();
    FilterDialog dialog(filterSettings_, table_, NmSetFilter, &table_.lock(), this);
    dialog.exec();
}

void MainWindow::EndMessageLoop() {
    if (!closing_) close();
}

// ---- window events ----

void MainWindow::closeEvent(QCloseEvent *event) {
    if (!closing_) {
        closing_ = true;
        const QRect placed = geometry();
        SaveWindowRect({placed.left(), placed.top(), placed.left() + placed.width(), placed.top() + placed.height()});
        if (frame_ && frame_->adapterOpen()) frame_->CloseAdapter();
        QCoreApplication::quit();
    }
    event->accept();
}

void MainWindow::resizeEvent(QResizeEvent *event) {
    QMainWindow::resizeEvent(event);
    if (status_ != nullptr) status_->SetWidth(width());
}

} // namespace qmx::ui
