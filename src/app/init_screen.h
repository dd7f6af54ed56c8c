#pragma once

#include <QPointer>
#include <QWidget>
#include <optional>

#include "screens/download_screen.h"

class QStackedLayout;

namespace velmora {

class AppContext;
class HomeScreen;

// Decides once per run whether the user first sees the download screen or the main screen:
// the main screen when both catalogues exist in the notes folder or the user chose to go on
// without sounds ("notes_skipped"). Shows a busy indicator until it knows. Later the main
// screen's PAD module can ask for the download again: the download screen then takes the
// window while the main screen waits behind it, alive with its setlist, settings and sound, and
// comes back when the download screen is left (with the new catalogue read after a download).
// UI thread only.
class InitScreen : public QWidget {
    Q_OBJECT
  public:
    explicit InitScreen(AppContext& context, QWidget* parent = nullptr);

    // Absent while the check runs; true: main screen; false: download screen.
    std::optional<bool> showHome() const { return m_showHome; }
    // The screen shown in place of the busy indicator, once routed.
    QWidget* currentScreen() const;
    // The main screen, once it has been shown.
    HomeScreen* homeScreen() const;

  signals:
    void routed(bool showHome);

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void check();
    void finishCheck(bool downloaded);
    void route(bool showHome);
    void openDownload();
    void leaveDownload(DownloadScreen::Outcome outcome);
    void openHome();

    AppContext& m_context;
    QStackedLayout* m_stack;
    QWidget* m_busyPage;
    QPointer<HomeScreen> m_home;
    QPointer<DownloadScreen> m_download;
    std::optional<bool> m_showHome;
    bool m_checkStarted = false;
};

}  // namespace velmora
