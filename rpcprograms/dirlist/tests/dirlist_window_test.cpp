// dirlist_window_test.cpp - dlclient's dialogs offscreen, driven as a
// person would: "Query..." follows the three fields, a refused count shows
// the prompt and "Invalid data!", the result list shows its two columns.
#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTreeView>

#include <memory>

#include "client_dialog.h"
#include "qt_test_app.h"
#include "result_dialog.h"

namespace zephrane::dirlist {
namespace {

using rpcsample::testing::MessagesDuring;

class DirlistWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        rpcsample::testing::OffscreenApp();
        dialog_ = std::make_unique<ClientDialog>();
    }
    template <typename T> T *Child(const char *name) {
        T *child = dialog_->findChild<T *>(name);
        EXPECT_NE(child, nullptr) << name;
        return child;
    }
    std::unique_ptr<ClientDialog> dialog_;
};

TEST_F(DirlistWindowTest, InitialState) {
    EXPECT_EQ(dialog_->windowTitle(), "DIRLIST Client - Zephrane RPC Sample");
    EXPECT_EQ(Child<QLineEdit>("1002")->text(), "1");
    EXPECT_TRUE(Child<QRadioButton>("1003")->isChecked());
    EXPECT_FALSE(Child<QRadioButton>("1004")->isChecked());
    EXPECT_EQ(Child<QLineEdit>("1000")->maxLength(), 256);
    EXPECT_EQ(Child<QLineEdit>("1001")->maxLength(), 256);
    auto *query = Child<QPushButton>("IDOK");
    EXPECT_EQ(query->text(), "Query...");
    EXPECT_TRUE(query->isDefault());
    EXPECT_FALSE(query->isEnabled()); // no host, no path yet
}

TEST_F(DirlistWindowTest, QueryFollowsTheThreeFields) {
    dialog_->show();
    auto *query = Child<QPushButton>("IDOK");
    auto *host = Child<QLineEdit>("1000");
    auto *path = Child<QLineEdit>("1001");
    auto *count = Child<QLineEdit>("1002");
    QTest::keyClicks(host, "localhost");
    EXPECT_FALSE(query->isEnabled());
    QTest::keyClicks(path, "/tmp/*");
    EXPECT_TRUE(query->isEnabled());
    host->selectAll();
    QTest::keyClick(host, Qt::Key_Delete); // emptied Host Name
    EXPECT_TRUE(host->text().isEmpty());
    EXPECT_FALSE(query->isEnabled());
    QTest::keyClicks(host, "h");
    EXPECT_TRUE(query->isEnabled());
    count->clear();
    EXPECT_FALSE(query->isEnabled());
    QTest::keyClicks(count, "5");
    EXPECT_TRUE(query->isEnabled());
    auto *tcp = Child<QRadioButton>("1004");
    QTest::mouseClick(tcp, Qt::LeftButton, {}, QPoint(6, tcp->height() / 2));
    EXPECT_TRUE(dialog_->Form().tcp);
}

TEST_F(DirlistWindowTest, RefusedCountShowsPromptThenInvalidData) {
    dialog_->show();
    QTest::keyClicks(Child<QLineEdit>("1000"), "no.such.host.invalid");
    QTest::keyClicks(Child<QLineEdit>("1001"), "/tmp/*");
    auto *count = Child<QLineEdit>("1002");
    count->clear();
    QTest::keyClicks(count, "0");
    const auto texts = MessagesDuring([&] { QTest::mouseClick(Child<QPushButton>("IDOK"), Qt::LeftButton); });
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0].text, "Enter a number from 1 to 100.");
    EXPECT_EQ(texts[1].text, "Invalid data!");
    EXPECT_EQ(texts[1].caption, "DIRLIST Client");
    EXPECT_TRUE(dialog_->isVisible()); // the dialog stays for another try
}

TEST_F(DirlistWindowTest, ResultListHasNameAndSizeColumns) {
    ResultDialog result({{"a.txt", 10}, {"b.bin", -3}, {"c", 0}});
    auto *list = result.findChild<QTreeView *>("1005");
    ASSERT_NE(list, nullptr);
    const QAbstractItemModel *model = list->model();
    ASSERT_EQ(model->columnCount(), 2);
    EXPECT_EQ(model->headerData(0, Qt::Horizontal).toString(), "File Name");
    EXPECT_EQ(model->headerData(1, Qt::Horizontal).toString(), "File Size");
    ASSERT_EQ(model->rowCount(), 3);
    EXPECT_EQ(model->index(0, 0).data().toString(), "a.txt");
    EXPECT_EQ(model->index(0, 1).data().toString(), "10");
    EXPECT_EQ(model->index(1, 1).data().toString(), "-3");
    EXPECT_EQ(model->index(2, 0).data().toString(), "c");
    // Each column 20 average characters wide: room for a readable name.
    const int expected = QFontMetrics(result.font()).averageCharWidth() * 20;
    EXPECT_EQ(list->columnWidth(0), expected);
    EXPECT_EQ(list->columnWidth(1), expected);
    EXPECT_GE(expected, 60);
}

TEST_F(DirlistWindowTest, EmptyResultListHasItsColumnsAndNoRows) {
    ResultDialog result({});
    auto *list = result.findChild<QTreeView *>("1005");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->model()->rowCount(), 0);
    EXPECT_EQ(list->model()->columnCount(), 2);
}

} // namespace
} // namespace zephrane::dirlist
