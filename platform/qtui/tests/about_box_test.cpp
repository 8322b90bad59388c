// about_box_test.cpp - the About box: its parts, the keyboard reaching the
// program's lines before the buttons, and every button closing the box.
#include "qtui/about_box.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "offscreen_app.h"

namespace zephrane::qtui {
namespace {

QPixmap Square() {
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::blue);
    return pixmap;
}

TEST(AboutBox, HasTheProgramsNameTitleAndIcon) {
    OffscreenApp();
    AboutBox box(nullptr, {"IDD_TEST", "About Test", Square()});
    EXPECT_EQ(box.objectName(), "IDD_TEST");
    EXPECT_EQ(box.windowTitle(), "About Test");
    EXPECT_EQ(box.icon()->pixmap().size(), QSize(32, 32));
}

TEST(AboutBox, TheLinesComeBeforeTheButtonsAndBesideTheIcon) {
    OffscreenApp();
    AboutBox box(nullptr, {"IDD_TEST", "About Test", Square()});
    auto *first = new QLabel("first line", &box);
    auto *second = new QLabel("second line", &box);
    QDialogButtonBox *buttons = box.AddButtons(QDialogButtonBox::Ok);
    box.ArrangeBesideIcon({first, second}, buttons);
    box.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
    EXPECT_LT(box.icon()->geometry().right(), first->geometry().left());
    EXPECT_LT(first->geometry().bottom(), second->geometry().top());
    EXPECT_LT(second->geometry().bottom(), buttons->geometry().top());
    EXPECT_EQ(box.icon()->geometry().top(), first->geometry().top()); // the icon sits at the top
    const QObjectList children = box.children();
    EXPECT_LT(children.indexOf(second), children.indexOf(buttons));
}

struct ButtonCase {
    QDialogButtonBox::StandardButton button;
    int result;
};

class AboutBoxButtons : public ::testing::TestWithParam<ButtonCase> {};

TEST_P(AboutBoxButtons, EachButtonClosesTheBox) {
    OffscreenApp();
    AboutBox box(nullptr, {"IDD_TEST", "About Test", Square()});
    QDialogButtonBox *buttons = box.AddButtons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    box.ArrangeBesideIcon({new QLabel("line", &box)}, buttons);
    box.show();
    ASSERT_TRUE(box.isVisible());
    QTest::mouseClick(buttons->button(GetParam().button), Qt::LeftButton);
    EXPECT_FALSE(box.isVisible());
    EXPECT_EQ(box.result(), GetParam().result);
}

INSTANTIATE_TEST_SUITE_P(Buttons, AboutBoxButtons,
                         ::testing::Values(ButtonCase{QDialogButtonBox::Ok, QDialog::Accepted},
                                           ButtonCase{QDialogButtonBox::Cancel, QDialog::Rejected}),
                         [](const ::testing::TestParamInfo<ButtonCase> &test) {
                             return test.param.button == QDialogButtonBox::Ok ? "Ok" : "Cancel";
                         });

} // namespace
} // namespace zephrane::qtui
