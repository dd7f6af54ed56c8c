#pragma once

#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "screens/download_failure_notice.h"
#include "services/download_service.h"

class QFrame;
class QLabel;
class QNetworkAccessManager;
class QPushButton;

namespace velmora {

class AppContext;
class LinearProgressBar;

struct DownloadScreenState {
    bool downloading = false;                    // an attempt is running
    double progress = 0;                         // 0 to 1; 0 shows the indefinite bar
    std::optional<DownloadFailureNotice> error;  // the last failure, as the musician is told
    std::optional<QString> folderPath;           // the notes folder, once known
};

// The first-run screen, also opened later from the main screen's offer: explains that the sounds
// are downloaded once, shows where they go, and offers the download or going on without sounds.
// Both end in `leave`, told which way, whose owner shows the main screen. A failure is shown as
// what happened and what to do; its technical account goes to the debug log. Writes the
// preference flags "notes_downloaded" and "notes_skipped". UI thread only; a screen destroyed
// mid-attempt drops the attempt and stores nothing.
class DownloadScreen : public QWidget {
    Q_OBJECT
  public:
    enum class Outcome { downloaded, skipped };

    DownloadScreen(AppContext& context, std::function<void(Outcome)> leave,
                   QWidget* parent = nullptr);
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
    void finishAttempt(const std::optional<DownloadFailure>& failure);
    void showFailure(const DownloadFailureNotice& notice, const QString& logText);
    void skip();
    bool storeFlag(const QString& key, QString& error);
    void releaseAttempt();
    void refresh();

    AppContext& m_context;
    std::function<void(Outcome)> m_leave;
    DownloadService::Settings m_settings;
    DownloadScreenState m_state;
    bool m_folderRequested = false;

    // The attempt's client outlives its service: the service goes first.
    std::unique_ptr<QNetworkAccessManager> m_client;
    std::unique_ptr<DownloadService> m_service;

    QLabel* m_folderLine;
    QFrame* m_errorBox;
    QLabel* m_errorText;
    QLabel* m_errorAdvice;
    LinearProgressBar* m_progressBar;
    QPushButton* m_mainButton;
    QPushButton* m_skipButton;
};

}  // namespace velmora
