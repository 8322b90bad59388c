// time_window_test.cpp - the TIME windows offscreen: the client's window and
// menu, and its query dialog, which stays open with "No host specified"
// when the host is empty.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include <cstdlib>
#include <memory>

#include "qt_test_app.h"
#include "query_dialog.h"
#include "time_window.h"

namespace zephrane::timeprog {
namespace {

class TimeWindowTest : public ::testing::Test {
  protected:
    void SetUp() override { rpcsample::testing::OffscreenApp(); }
};

TEST_F(TimeWindowTest, ClientWindowAndMenu) {
    TimeWindow window(TimeWindow::Role::Client);
    EXPECT_EQ(window.objectName(), "TimeClass");
    EXPECT_EQ(window.windowTitle(), "Zephrane Time RPC Sample");
    QMenuBar *menu = window.findChild<QMenuBar *>("TimeMenu");
    ASSERT_NE(menu, nullptr);
    QStringList items;
    for (const QAction *action : menu->actions()) items << action->text();
    EXPECT_EQ(items, (QStringList{"&Query", "&About", "&Exit"}));
    const QSize units(QFontMetrics(window.font()).averageCharWidth(), QFontMetrics(window.font()).height());
    EXPECT_EQ(window.size(), QSize(units.width() * 50, units.height() * 16));
}

TEST_F(TimeWindowTest, ServerWindowHasNoQuery) {
    TimeWindow window(TimeWindow::Role::Server);
    EXPECT_EQ(window.windowTitle(), "Zephrane Time Server RPC Sample");
    QStringList items;
    for (const QAction *action : window.findChild<QMenuBar *>("TimeMenu")->actions()) items << action->text();
    EXPECT_EQ(items, (QStringList{"&About", "&Exit"}));
}

TEST_F(TimeWindowTest, ServerAndClientWindowsStandSideBySide) {
    TimeWindow server(TimeWindow::Role::Server);
    TimeWindow client(TimeWindow::Role::Client);
    server.show();
    client.show();
    const QRect left = server.frameGeometry();
    const QRect right = client.frameGeometry();
    EXPECT_FALSE(left.intersects(right)) << "server " << left.x() << "," << left.y() << " client " << right.x()
                                         << "," << right.y();
    EXPECT_LT(left.right(), right.left());
    EXPECT_EQ(left.top(), right.top());
    // Together they stand in the middle of the screen (within a window frame).
    const QRect screen = server.screen()->availableGeometry();
    EXPECT_LE(std::abs((left.left() + right.right()) / 2 - screen.center().x()), 8);
    EXPECT_LE(std::abs(left.center().y() - screen.center().y()), 8);
    EXPECT_TRUE(screen.contains(left.united(right)));
}

TEST_F(TimeWindowTest, EmptyHostKeepsTheQueryDialogOpen) {
    QueryDialog dialog;
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), "Query Host");
    auto *host = dialog.findChild<QLineEdit *>("1002");
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(host->maxLength(), 49);
    auto *query = dialog.findChild<QPushButton *>("IDOK");
    ASSERT_NE(query, nullptr);
    EXPECT_EQ(query->text(), "&Query");
    EXPECT_TRUE(query->isDefault());

    const auto seen = rpcsample::testing::MessagesDuring([&] { QTest::mouseClick(query, Qt::LeftButton); });
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].caption, "Zephrane Time RPC Sample");
    EXPECT_EQ(seen[0].text, "No host specified");
    EXPECT_EQ(seen[0].icon, QMessageBox::Warning);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), 0);
}

} // namespace
} // namespace zephrane::timeprog
