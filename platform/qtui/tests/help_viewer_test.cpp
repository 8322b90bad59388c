// help_viewer_test.cpp - the help window: the contents page shown, one
// window per owner, the navigation buttons and the return to the contents.
#include "qtui/help_viewer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QUrl>

#include "offscreen_app.h"

namespace zephrane::qtui {
namespace {

class HelpViewerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(folder_.isValid());
        Write("index.html", "<html><head><title>Contents</title></head><body>"
                            "<a href=\"page.html\">Topic</a></body></html>");
        Write("page.html", "<html><head><title>Topic</title></head><body>A topic</body></html>");
    }
    void Write(const char *name, const char *text) {
        QFile file(folder_.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    QString Contents() const { return folder_.filePath("index.html"); }
    void GoToTopic(HelpViewer *viewer) {
        viewer->browser()->setSource(QUrl::fromLocalFile(folder_.filePath("page.html")));
        ASSERT_EQ(viewer->browser()->documentTitle(), "Topic");
    }

    QApplication &application_ = OffscreenApp(); // before any widget
    QTemporaryDir folder_;
    QWidget owner_;
};

TEST_F(HelpViewerTest, OpensOneWindowAtTheContents) {
    const HelpLook look{"HelpWindow", "helpBrowser", "Test Help", QSize(400, 300), false, false};
    HelpViewer *viewer = HelpViewer::Open(&owner_, Contents(), look);
    ASSERT_NE(viewer, nullptr);
    EXPECT_TRUE(viewer->isVisible());
    EXPECT_TRUE(viewer->isWindow());
    EXPECT_EQ(viewer->windowTitle(), "Test Help");
    EXPECT_EQ(viewer->size(), QSize(400, 300));
    EXPECT_EQ(viewer->browser()->objectName(), "helpBrowser");
    EXPECT_EQ(viewer->browser()->documentTitle(), "Contents");
    EXPECT_EQ(HelpViewer::Open(&owner_, Contents(), look), viewer);
    EXPECT_EQ(owner_.findChildren<HelpViewer *>().size(), 1);
    EXPECT_TRUE(viewer->findChildren<QPushButton *>().isEmpty());
}

struct ReopenCase {
    bool reopenAtContents;
    const char *titleAfter;
};

class HelpViewerReopen : public HelpViewerTest, public ::testing::WithParamInterface<ReopenCase> {};

TEST_P(HelpViewerReopen, ASecondOpenKeepsOrLeavesThePage) {
    const HelpLook look{"HelpWindow", "helpBrowser", "Test Help", QSize(400, 300), false, GetParam().reopenAtContents};
    HelpViewer *viewer = HelpViewer::Open(&owner_, Contents(), look);
    GoToTopic(viewer);
    viewer->hide();
    HelpViewer::Open(&owner_, Contents(), look);
    EXPECT_TRUE(viewer->isVisible());
    EXPECT_EQ(viewer->browser()->documentTitle(), GetParam().titleAfter);
}

INSTANTIATE_TEST_SUITE_P(Looks, HelpViewerReopen,
                         ::testing::Values(ReopenCase{false, "Topic"}, ReopenCase{true, "Contents"}),
                         [](const ::testing::TestParamInfo<ReopenCase> &test) {
                             return test.param.reopenAtContents ? "BackAtContents" : "WhereItWas";
                         });

TEST_F(HelpViewerTest, BackAndContentsButtonsNavigate) {
    const HelpLook look{"HelpWindow", "helpBrowser", "Test Help", QSize(400, 300), true, false};
    HelpViewer *viewer = HelpViewer::Open(&owner_, Contents(), look);
    QPushButton *back = nullptr;
    QPushButton *home = nullptr;
    for (QPushButton *button : viewer->findChildren<QPushButton *>()) {
        (button->text() == "&Back" ? back : home) = button;
    }
    ASSERT_NE(back, nullptr);
    ASSERT_NE(home, nullptr);
    EXPECT_EQ(home->text(), "&Contents");
    GoToTopic(viewer);
    QTest::mouseClick(back, Qt::LeftButton);
    EXPECT_EQ(viewer->browser()->documentTitle(), "Contents");
    GoToTopic(viewer);
    QTest::mouseClick(home, Qt::LeftButton);
    EXPECT_EQ(viewer->browser()->documentTitle(), "Contents");
}

TEST_F(HelpViewerTest, ClosingTheWindowDeletesIt) {
    const HelpLook look{"HelpWindow", "helpBrowser", "Test Help", QSize(400, 300), false, false};
    QPointer<HelpViewer> viewer = HelpViewer::Open(&owner_, Contents(), look);
    viewer->close();
    EXPECT_TRUE(QTest::qWaitFor([&] { return viewer.isNull(); }, 2000));
}

} // namespace
} // namespace zephrane::qtui
