// packet_window.cpp - tree pane, hex pane, border dragging and layout.
#include "packet_window.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QStyleFactory>
#include <QTextBlock>
#include <algorithm>

#include "packet_view.h"

namespace qmx::ui {

namespace {

// Half the height of the border's hit area on either side of the edge
// between the panes.
constexpr int kBorderReach = 3;

QFont MonospaceFont(int pixelHeight) {
    QFont font;
    // Courier New where it is installed, else a font with its metrics.
    font.setFamilies({"Courier New", "Liberation Mono", "Nimbus Mono PS", "DejaVu Sans Mono", "monospace"});
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    font.setPixelSize(pixelHeight);
    return font;
}

// Positions in the dump text count its CR LF line ends; the pane's
// document holds one character per line end.
int DocumentPosition(const std::string &text, uint32_t position) {
    const auto end = text.begin() + static_cast<std::ptrdiff_t>(std::min<size_t>(position, text.size()));
    return static_cast<int>(position - static_cast<uint32_t>(std::count(text.begin(), end, '\r')));
}

} // namespace

// The inverted band drawn across the packet window while the border is
// dragged: the pixels under it are inverted through an 8 x 8 pattern whose
// rows are alternately 55 and AA hexadecimal.
class BorderBand : public QWidget {
public:
    explicit BorderBand(QWidget *parent) : QWidget(parent) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        hide();
    }
    void Start(QImage under) {
        under_ = std::move(under);
        setGeometry(parentWidget()->rect());
        raise();
        show();
    }
    void MoveTo(int top) {
        const QRect old = bandRect();
        top_ = top;
        update(old);
        update(bandRect());
    }
    void Stop() {
        hide();
        under_ = QImage();
    }

protected:
    void paintEvent(QPaintEvent *) override {
        const QRect band = bandRect().intersected(under_.rect());
        if (band.isEmpty()) return;
        QImage inverted = under_.copy(band).convertToFormat(QImage::Format_RGB32);
        for (int y = 0; y < inverted.height(); ++y) {
            const int row = band.top() + y;
            const uint8_t pattern = (row & 1) == 0 ? 0x55 : 0xAA;
            auto *line = reinterpret_cast<QRgb *>(inverted.scanLine(y));
            for (int x = 0; x < inverted.width(); ++x) {
                const int bit = 7 - ((band.left() + x) & 7);
                if ((pattern >> bit) & 1) line[x] = line[x] ^ 0x00FFFFFFu;
            }
        }
        QPainter p(this);
        p.drawImage(band.topLeft(), inverted);
    }

private:
    QRect bandRect() const { return QRect(0, top_, width(), kBorderBandHeight); }
    QImage under_;
    int top_ = 0;
};

PacketWindow::PacketWindow(QWidget *parent) : QWidget(parent) {
    setObjectName("QmxPacketWnd");
    setWindowTitle("PacketWnd");
    tree_ = new QTreeView(this);
    tree_->setObjectName("121");
    tree_->setHeaderHidden(true);
    tree_->setRootIsDecorated(true);
    // Lines between the rows and boxed +/- buttons, which the classic
    // style draws and the default one leaves out.
    if (QStyle *lines = QStyleFactory::create("Windows")) {
        lines->setParent(tree_);
        tree_->setStyle(lines);
    }
    tree_->setUniformRowHeights(true);
    tree_->setFont(MonospaceFont(12));
    tree_->setIconSize(QSize(16, 16));
    tree_->setSelectionMode(QAbstractItemView::SingleSelection);
    tree_->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    tree_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    tree_->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    tree_->header()->setStretchLastSection(false);
    hex_ = new QTextEdit(this);
    hex_->setObjectName("128");
    hex_->setReadOnly(true);
    hex_->setUndoRedoEnabled(false);
    hex_->setAcceptRichText(false);
    hex_->setLineWrapMode(QTextEdit::NoWrap);
    hex_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    hex_->setFont(MonospaceFont(15));
    hex_->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    hex_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    for (QWidget *pane : {static_cast<QWidget *>(tree_), tree_->viewport(), static_cast<QWidget *>(hex_),
                          hex_->viewport()}) {
        pane->setMouseTracking(true);
        pane->installEventFilter(this);
    }
    band_ = new BorderBand(this);
    applyTimer_.setSingleShot(true);
    applyTimer_.setInterval(kApplyDelayMs);
    connect(&applyTimer_, &QTimer::timeout, this, &PacketWindow::ApplyRows);
}

PacketWindow::~PacketWindow() = default;

void PacketWindow::AttachView(PacketView *view) {
    view_ = view;
    model_ = new PacketTreeModel(view->rows(), this);
    tree_->setModel(model_);
    connect(model_, &PacketTreeModel::expandRequested, tree_, &QTreeView::expand);
    connect(tree_->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &current) {
                const RowHandle row = model_->HandleOf(current);
                if (row != kNoRow && view_ != nullptr) view_->OnRowSelected(row);
            });
}

void PacketWindow::DetachView() {
    applyTimer_.stop();
    view_ = nullptr;
    tree_->setModel(nullptr);
    delete model_;
    model_ = nullptr;
}

// ---- tree pane ----

void PacketWindow::RowsPending() { QMetaObject::invokeMethod(this, "ApplyRowsSoon", Qt::QueuedConnection); }

void PacketWindow::ApplyRowsSoon() {
    if (applyTimer_.isActive()) return;
    // Every batch of top-level rows makes the tree lay out all its top-level
    // rows again: a tree that holds many waits longer, so that a large page
    // costs a few layouts instead of one per batch. The row limit of a
    // capture keeps the wait at the short one.
    const uint32_t shown = view_ != nullptr ? view_->rows().RootRows() : 0;
    applyTimer_.start(kApplyDelayMs + static_cast<int>(shown / kTopRowsPerExtraMs));
}

void PacketWindow::ApplyRows() {
    applyTimer_.stop();
    if (view_ != nullptr && model_ != nullptr) view_->rows().Apply(model_);
}

void PacketWindow::SetRedraw(bool on) {
    QMetaObject::invokeMethod(this, "SetRedrawNow", Qt::QueuedConnection, Q_ARG(bool, on));
}

void PacketWindow::SetRedrawNow(bool on) {
    tree_->setUpdatesEnabled(on);
    if (on) tree_->viewport()->update();
}

void PacketWindow::SelectFirstVisible() {
    QMetaObject::invokeMethod(this, "SelectFirstVisibleNow", Qt::QueuedConnection);
}

void PacketWindow::SelectFirstVisibleNow() {
    ApplyRows();
    const QModelIndex first = model_ != nullptr ? model_->index(0, 0) : QModelIndex();
    if (!first.isValid()) return;
    tree_->setCurrentIndex(first);
    tree_->scrollTo(first);
}

void PacketWindow::FocusTree() { tree_->setFocus(Qt::OtherFocusReason); }

void PacketWindow::ClearSelection() {
    // The view is told of no row: nothing is selected, nothing is shown.
    QItemSelectionModel *selection = tree_->selectionModel();
    if (selection == nullptr) return;
    QSignalBlocker quiet(selection);
    selection->clear();
}

// ---- hex pane ----

void PacketWindow::SetHexText(std::string_view text) {
    hexText_.assign(text);
    QString shown = QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
    shown.remove(QLatin1Char('\r'));
    hex_->setPlainText(shown);
}

void PacketWindow::SetHighlights(std::span<const CharRange> red) {
    hex_->setUpdatesEnabled(false);
    QTextCursor cursor(hex_->document());
    cursor.select(QTextCursor::Document);
    QTextCharFormat black;
    black.setForeground(Qt::black);
    cursor.mergeCharFormat(black);
    QTextCharFormat redFormat;
    redFormat.setForeground(Qt::red);
    for (const CharRange &range : red) {
        if (range.last <= range.first) continue;
        cursor.setPosition(DocumentPosition(hexText_, range.first));
        cursor.setPosition(DocumentPosition(hexText_, range.last), QTextCursor::KeepAnchor);
        cursor.mergeCharFormat(redFormat);
    }
    hex_->setTextCursor(QTextCursor(hex_->document()));
    hex_->setUpdatesEnabled(true);
    hex_->viewport()->update();
}

// ---- layout and the border ----

void PacketWindow::resizeEvent(QResizeEvent *) { LayOut(); }

void PacketWindow::LayOut() {
    // A window made smaller than the hex pane leaves the tree no height.
    const int hexHeight = std::clamp(hexPaneHeight_, 0, height());
    tree_->setGeometry(0, 0, width(), height() - hexHeight);
    hex_->setGeometry(0, height() - hexHeight, width(), hexHeight);
}

bool PacketWindow::OnBorder(QObject *pane, const QPoint &position) const {
    const auto *widget = qobject_cast<const QWidget *>(pane);
    if (widget == nullptr) return false;
    const int y = widget->mapTo(this, position).y();
    const int edge = tree_->geometry().bottom() + 1;
    return y >= edge - kBorderReach && y < edge + kBorderReach;
}

void PacketWindow::MoveBand(int globalY) {
    const int top = height() - pressHeight_ + (globalY - pressY_);
    band_->MoveTo(top - 3);
}

bool PacketWindow::eventFilter(QObject *watched, QEvent *event) {
    switch (event->type()) {
    case QEvent::MouseMove: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (dragging_) {
            MoveBand(mouse->globalPosition().toPoint().y());
            return true;
        }
        auto *widget = static_cast<QWidget *>(watched);
        if (OnBorder(watched, mouse->position().toPoint())) {
            widget->setCursor(Qt::SizeVerCursor);
        } else if (widget->cursor().shape() == Qt::SizeVerCursor) {
            if (widget == hex_->viewport()) widget->setCursor(Qt::IBeamCursor);
            else widget->unsetCursor();
        }
        break;
    }
    case QEvent::MouseButtonPress: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() != Qt::LeftButton || !OnBorder(watched, mouse->position().toPoint())) break;
        dragging_ = true;
        pressY_ = mouse->globalPosition().toPoint().y();
        pressHeight_ = hexPaneHeight_;
        band_->Start(grab().toImage());
        MoveBand(pressY_);
        return true;
    }
    case QEvent::MouseButtonRelease: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (!dragging_ || mouse->button() != Qt::LeftButton) break;
        dragging_ = false;
        band_->Stop();
        hexPaneHeight_ = std::clamp(pressHeight_ - (mouse->globalPosition().toPoint().y() - pressY_), 0, height());
        LayOut();
        return true;
    }
    case QEvent::KeyPress: {
        auto *key = static_cast<QKeyEvent *>(event);
        if (watched != tree_ || view_ == nullptr || !(key->modifiers() & Qt::ShiftModifier)) break;
        if (key->key() == Qt::Key_PageUp) {
            view_->PreviousPage();
            return true;
        }
        if (key->key() == Qt::Key_PageDown) {
            view_->NextPage();
            return true;
        }
        break;
    }
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace qmx::ui
