// launcher_windows.cpp - message boxes, the wait dialog and their console
// stand-ins.
#include "launcher_windows.h"

#include <QApplication>
#include <QDialog>
#include <QFontMetrics>
#include <QFrame>
#include <QLabel>
#include <QMessageBox>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <string>

#include "zephrane/terminal_text.h"

namespace rmshared {

// Messages carry outside text (the Windows directory of ZEPHRANE_WINDIR, the
// uninstaller's path in it): on a terminal its controls are escaped, each
// message staying one line. The windows show the texts as they are.
bool ConsoleUi::AskYesNo(const char *text, const char *caption) {
    if (confirmed_) return true;
    const std::string shownCaption = zephrane::terminal::Escaped(caption);
    std::fprintf(stderr, "%s: %s\n%s: not confirmed (no display; set ZEPHRANE_CONFIRM=yes to answer Yes)\n",
                 shownCaption.c_str(), zephrane::terminal::Escaped(text).c_str(), shownCaption.c_str());
    return false;
}

void ConsoleUi::ShowMessage(const char *text, const char *caption) {
    std::fprintf(stderr, "%s: %s\n", zephrane::terminal::Escaped(caption).c_str(),
                 zephrane::terminal::Escaped(text).c_str());
}

WindowUi::WindowUi(const char *waitDialogName, bool confirmed) : waitDialogName_(waitDialogName), confirmed_(confirmed) {}
WindowUi::~WindowUi() = default;

bool WindowUi::AskYesNo(const char *text, const char *caption) {
    if (confirmed_) return true;
    return QMessageBox::question(nullptr, QString::fromLocal8Bit(caption), QString::fromLocal8Bit(text),
                                 QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
}

void WindowUi::ShowMessage(const char *text, const char *caption) {
    QMessageBox::information(nullptr, QString::fromLocal8Bit(caption), QString::fromLocal8Bit(text), QMessageBox::Ok);
}

void WindowUi::ShowWaitDialog() {
    // 168 x 38 dialog units in an 8-point sans serif: a unit is a quarter of
    // the average character width across and an eighth of the height down.
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setStyleHint(QFont::SansSerif);
    font.setPointSize(8);
    QFontMetrics metrics(font);
    auto across = [&](int units) { return units * metrics.averageCharWidth() / 4; };
    auto down = [&](int units) { return units * metrics.height() / 8; };

    wait_ = std::make_unique<QDialog>(nullptr, Qt::Dialog | Qt::FramelessWindowHint);
    wait_->setObjectName(QString::fromLatin1(waitDialogName_));
    wait_->setFont(font);
    wait_->setFixedSize(across(168), down(38));
    auto *frame = new QFrame(wait_.get());
    frame->setFrameStyle(QFrame::Panel | QFrame::Raised);
    frame->setLineWidth(2);
    frame->setGeometry(0, 0, across(168), down(38));
    auto *label = new QLabel(QStringLiteral("Please wait..."), wait_.get());
    label->setAlignment(Qt::AlignCenter);
    // Centred at 56, 15 (56 x 8 units), widened when the font needs more room.
    int labelWidth = std::max(across(56), metrics.horizontalAdvance(label->text()) + 4);
    label->setGeometry((across(168) - labelWidth) / 2, down(15), labelWidth, std::max(down(8), metrics.height()));
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        QRect area = screen->geometry();
        wait_->move(area.center() - QPoint(wait_->width() / 2, wait_->height() / 2));
    }
    wait_->show();
    ProcessEvents();
}

void WindowUi::CloseWaitDialog() { wait_.reset(); }

void WindowUi::ProcessEvents() { QCoreApplication::processEvents(QEventLoop::AllEvents, 20); }

} // namespace rmshared
