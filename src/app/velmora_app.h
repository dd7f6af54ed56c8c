#pragma once

#include <QWidget>

namespace velmora {

class AppContext;
class InitScreen;

// The application root: the dark page on which the routing screen and its successors live.
// Holds no state of its own.
class VelmoraApp : public QWidget {
    Q_OBJECT
  public:
    explicit VelmoraApp(AppContext& context, QWidget* parent = nullptr);
    InitScreen* initScreen() const { return m_initScreen; }

    static constexpr const char* kTitle = "VELMORA";

  private:
    InitScreen* m_initScreen;
};

}  // namespace velmora
