#pragma once

#include <QPointer>
#include <QWidget>
#include <optional>

class QStackedLayout;

namespace velmora {

class AppContext;

// Decides once per run whether the user first sees the download screen or the main screen:
// the main screen when both catalogues exist in the notes folder or the user chose to go on
// without sounds ("notes_skipped"). Shows a busy indicator until it knows. UI thread only.
class InitScreen : public QWidget {
    Q_OBJECT
  public:
    explicit InitScreen(AppContext& context, QWidget* parent = nullptr);

    // Absent while the check runs; true: main screen; false: download screen.
    std::optional<bool> showHome() const { return m_showHome; }
    // The screen shown in place of the busy indicator, once routed.
    QWidget* currentScreen() const { return m_screen; }

  signals:
    void routed(bool showHome);

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void check();
    void finishCheck(bool downloaded);
    void route(bool showHome);
    void openHome();

    AppContext& m_context;
    QStackedLayout* m_stack;
    QPointer<QWidget> m_screen;
    std::optional<bool> m_showHome;
    bool m_checkStarted = false;
};

}  // namespace velmora
