#pragma once

#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "services/download_service.h"

class QFrame;
class QLabel;
class QNetworkAccessManager;
class QPushButton;

namespace velmora {

class AppContext;
class LinearProgressBar;

struct DownloadScreenState {
    bool downloading = false;           // an attempt is running
    double progress = 0;                // 0 to 1; 0 shows the indefinite bar
    std::optional<QString> error;       // the last failure's description
    std::optional<QString> folderPath;  // the notes folder, once known
};

// The first-run screen: explains that the sounds are downloaded once, shows where they go, and
// offers the download or going on without sounds. Both end in `openHome`, which replaces this
// screen with the main screen. Writes the preference flags "notes_downloaded" and
// "notes_skipped". UI thread only; a screen destroyed mid-attempt drops the attempt and stores
// nothing.
class DownloadScreen : public QWidget {
    Q_OBJECT
  public:
    DownloadScreen(AppContext& context, std::function<void()> openHome, QWidget* parent = nullptr);
    ~DownloadScreen() override;

    const DownloadScreenState& state() const { return m_state; }

    // Where attempts fetch the library from: the build's address unless changed (tests serve
    // their own). Takes effect from the next attempt.
    void setDownloadSettings(DownloadService::Settings settings);

    static constexpr int kColumnMaxWidth = 480;

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void requestFolderPath();
    void startAttempt();
    void applyProgress(const DownloadProgress& progress);
    void finishAttempt(const std::optional<QString>& failure);
    void skip();
    bool storeFlag(const QString& key, QString& error);
    void releaseAttempt();
    void refresh();

    AppContext& m_context;
    std::function<void()> m_openHome;
    DownloadService::Settings m_settings;
    DownloadScreenState m_state;
    bool m_folderRequested = false;

    // The attempt's client outlives its service: the service goes first.
    std::unique_ptr<QNetworkAccessManager> m_client;
    std::unique_ptr<DownloadService> m_service;

    QLabel* m_folderLine;
    QFrame* m_errorBox;
    QLabel* m_errorText;
    LinearProgressBar* m_progressBar;
    QPushButton* m_mainButton;
    QPushButton* m_skipButton;
};

}  // namespace velmora
