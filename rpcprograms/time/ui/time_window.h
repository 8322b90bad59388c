// time_window.h - the window of both TIME programs (class "TimeClass" with
// the menu "TimeMenu"): white, 50 by 16 dialog base units, centred, with
// the commands 40001 "&Query" (client only), 40002 "&About", 40003 "&Exit".
#pragma once

#include <QMainWindow>

class QAction;

namespace zephrane::timeprog {

class TimeWindow : public QMainWindow {
  public:
    enum class Role { Server, Client };
    explicit TimeWindow(Role role, QWidget *parent = nullptr);

    QAction *queryAction() const { return query_; }

  private:
    void ShowAbout();
    void Query();

    Role role_;
    QAction *query_ = nullptr;
};

} // namespace zephrane::timeprog
