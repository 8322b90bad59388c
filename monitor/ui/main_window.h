// main_window.h - the monitor's main window "QMX": menus, toolbar and
// status bar built from the command table, the packet window between them,
// start-up in its fixed order, and the ports through which the packet view
// and the frame logic reach the window. The logic lives in MonitorFrame and
// the core's PacketView; this class wires Qt to them.
#pragma once

#include <QMainWindow>
#include <QTimer>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "capture_buffer.h"
#include "capture_link.h"
#include "content_filter.h"
#include "monitor_frame.h"
#include "packet_view.h"
#include "parser_table.h"
#include "status_bar.h"
#include "ui_ports.h"

class QAction;
class QToolBar;

namespace qmx::ui {

class PacketWindow;

struct MonitorOptions {
    std::string version;                            // "1.0.0.N" of the build
    std::string workingFile = kWorkingCaptureFile;  // the capture commands' file
    // Answers Open and Save As instead of the window's own file dialogs
    // (tests script the choices through it); nullptr: the dialogs.
    FileDialogPort *fileChoices = nullptr;
};

class MainWindow : public QMainWindow,
                   public CaptionPort,
                   public CommandStatePort,
                   public MessageBoxPort,
                   public MessageLoopPort,
                   public FileDialogPort,
                   public FramePort {
    Q_OBJECT
public:
    explicit MainWindow(MonitorOptions options, QWidget *parent = nullptr);
    ~MainWindow() override;

    // Start-up after the single-instance test: platform check, toolbar and
    // status bar, settings, packet window and ring, decoders, driver
    // connection, window placement. False: the program ends.
    bool Initialise();
    // After the message loop: unbind and disconnect, write the view
    // switches, end the packet view. Also run by the destructor.
    void Shutdown();

    // A menu item, accelerator or toolbar button was chosen.
    void Command(int id, CommandSource source);
    // File, Open with path as the file chosen (a file named on the command
    // line, as a desktop's file manager starts qmx for a .qmx file).
    void OpenFile(const std::string &path);

    // CaptionPort, CommandStatePort
    void SetCaption(const char *text) override;
    void EnableCommand(int id, bool on) override;
    void CheckCommand(int id, bool on) override;
    // MessageBoxPort
    void Beep() override;
    void ShowMessageBox(const char *text, const char *caption) override;
    bool AskYesNo(const char *text, const char *caption) override;
    // MessageLoopPort
    void DispatchPendingMessages(int maxMilliseconds) override;
    void PostCommand(int id) override;
    bool ShiftHeld() override;
    // FileDialogPort
    bool ChooseFileToOpen(std::string *path) override;
    bool ChooseFileToSave(std::string *path) override;
    // FramePort
    bool ChooseAdapter(const std::vector<std::string> &entries, std::string *chosen) override;
    void ToggleToolbarButton(int id) override;
    void ShowAbout() override;
    void ShowHelpTopics() override;
    void ShowFilterSettings(CaptureLink &link) override;
    void EndMessageLoop() override;

    // For tests and the scripted checks.
    QAction *menuAction(int id) const;
    QAction *toolbarAction(int id) const;
    QToolBar *toolbar() const { return toolbar_; }
    MonitorStatusBar *monitorStatusBar() const { return status_; }
    PacketWindow *packetWindow() const { return packetWindow_; }
    PacketView *packetView() const { return view_.get(); }
    MonitorFrame *frame() const { return frame_.get(); }
    CaptureBuffer &captureBuffer() { return buffer_; }
    ParserTable &parserTable() { return table_; }
    const FilterSettings &filterSettings() const { return filterSettings_; }
    const std::vector<std::string> &startupSteps() const { return startupSteps_; }

protected:
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    class PacketViewTarget;
    struct StatusForwarder : StatusSink {
        MonitorStatusBar *bar = nullptr;
        void ShowStatus(const char *text) override { bar->SetStatusText(0, text); }
    };

    void BuildMenus();
    void BuildToolbar();
    void RestorePlacement();
    // The open (or, with save, the save) dialog of capture files.
    bool RunFileDialog(bool save, std::string *path);
    // The answer of the next Open dialog, given by OpenFile instead of a person.
    std::string fileToOpen_;
    void WatchCaptureService();
    void Step(const char *name) { startupSteps_.emplace_back(name); }

    MonitorOptions options_;
    MonitorStatusBar *status_ = nullptr;
    QToolBar *toolbar_ = nullptr;
    PacketWindow *packetWindow_ = nullptr;
    std::map<int, QAction *> menuActions_;
    std::map<int, QAction *> toolbarActions_;

    // The filters of the Filter Settings dialog, for the life of the window;
    // the decoder table consults the content filter.
    FilterSettings filterSettings_{};
    ContentFilter contentFilter_{filterSettings_};
    ParserTable table_;
    CaptureBuffer buffer_;
    std::unique_ptr<PacketView> view_;
    std::unique_ptr<CaptureLink> link_;
    std::unique_ptr<PacketViewTarget> viewTarget_;
    std::unique_ptr<MonitorFrame> frame_;
    StatusForwarder statusForwarder_;
    QTimer serviceWatch_;
    bool closing_ = false;
    bool shutDown_ = false;
    std::vector<std::string> startupSteps_;
};

} // namespace qmx::ui
