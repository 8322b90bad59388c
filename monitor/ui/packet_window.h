// packet_window.h - the packet window "QmxPacketWnd": the tree pane over the
// hex pane, the draggable border between them with its inverted band, and
// the layout on resize. It is the core's tree and hex pane (ports), shows
// the row store through PacketTreeModel and reports selections and the
// page keys to the packet view.
#pragma once

#include <QImage>
#include <QTextEdit>
#include <QTimer>
#include <QTreeView>
#include <QWidget>
#include <string>

#include "packet_tree_model.h"
#include "ui_ports.h"

namespace qmx {
class PacketView;
}

namespace qmx::ui {

inline constexpr int kInitialHexPaneHeight = 80;
inline constexpr int kBorderBandHeight = 5;
// Rows wait this long after the first pending one, so that they come in batches.
inline constexpr int kApplyDelayMs = 30;
// ... and one millisecond longer for every this many top-level rows shown.
inline constexpr uint32_t kTopRowsPerExtraMs = 100;

class BorderBand;

class PacketWindow : public QWidget, public TreePanePort, public HexPanePort {
    Q_OBJECT
public:
    explicit PacketWindow(QWidget *parent = nullptr);
    ~PacketWindow() override;

    // The view whose rows the tree shows; set once, before frames arrive.
    void AttachView(PacketView *view);
    // Before the view ends: the tree lets go of its rows, and calls queued
    // for the view find none.
    void DetachView();

    // TreePanePort
    void RowsPending() override;
    void SetRedraw(bool on) override;
    void SelectFirstVisible() override;
    void FocusTree() override;
    void ClearSelection() override;
    // HexPanePort
    void SetHexText(std::string_view text) override;
    void SetHighlights(std::span<const CharRange> red) override;

    QTreeView *tree() const { return tree_; }
    QTextEdit *hexPane() const { return hex_; }
    PacketTreeModel *model() const { return model_; }
    int hexPaneHeight() const { return hexPaneHeight_; }
    // Publishes pending rows now (the coalescing timer does it otherwise).
    void ApplyRows();

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    Q_INVOKABLE void ApplyRowsSoon();
    Q_INVOKABLE void SetRedrawNow(bool on);
    Q_INVOKABLE void SelectFirstVisibleNow();
    void LayOut();
    bool OnBorder(QObject *pane, const QPoint &position) const;
    void MoveBand(int y);

    PacketView *view_ = nullptr;
    QTreeView *tree_;
    QTextEdit *hex_;
    PacketTreeModel *model_ = nullptr;
    QTimer applyTimer_;
    int hexPaneHeight_ = kInitialHexPaneHeight;
    std::string hexText_; // the dump as the core built it (with CR LF)

    // Border dragging.
    bool dragging_ = false;
    int pressY_ = 0;          // global y at the press
    int pressHeight_ = 0;     // hex pane height at the press
    BorderBand *band_ = nullptr;
};

} // namespace qmx::ui
