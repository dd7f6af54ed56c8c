#pragma once

#include <QDialog>
#include <QPointer>
#include <chrono>

#include "widgets/dialogs/blessing_dialog_state.h"
#include "widgets/dialogs/blessing_settings.h"
#include "widgets/dialogs/one_shot_scheduler.h"

class QLabel;
class QVariantAnimation;

namespace velmora {

class CopyableText;
class ModalBarrier;

// The feedback and donation prompt shown once per start over the main screen. It opens on the
// question page, moves forward to the thank-you or the suggestion page, and only its "FECHAR"
// button closes it: Escape, a click outside and the window system's close are all ignored.
// Application-modal, so it holds the keyboard while open. UI thread only.
class BlessingDialog : public QDialog {
    Q_OBJECT
  public:
    static constexpr int kWidth = 420;
    static constexpr std::chrono::milliseconds kResizeDuration{250};
    // How long a copy confirmation stays up.
    static constexpr std::chrono::milliseconds kConfirmationDuration{2000};

    // `parent` is the main window or any widget inside it: the dialog centres over that window,
    // dims it, and shows the e-mail notice at its bottom. `scheduler` runs the confirmation
    // timers (tests pass their own clock).
    explicit BlessingDialog(QWidget* parent = nullptr,
                            BlessingSettings settings = BlessingSettings::fromBuild(),
                            OneShotScheduler scheduler = realTimeScheduler());
    ~BlessingDialog() override;

    const BlessingDialogState& state() const { return m_state; }
    // The current page's natural height, where the dialog's height settles.
    int targetHeight() const;

  public slots:
    // Every dismissal path of QDialog (Escape, the close button of the window system) ends
    // here; doing nothing keeps the dialog open.
    void reject() override {}
    void done(int result) override;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // A close from the window system (Alt+F4, the quit command) asks to leave the program, and
    // the dialog does not stand in its way; dismissing only the dialog is left to "FECHAR".
    void closeEvent(QCloseEvent* event) override;

  private:
    void showPage(BlessingPage page);
    void copyDonationKey();
    void copyDeveloperEmail();
    void showCopied();
    QWidget* buildQuestionPage();
    QWidget* buildThankYouPage();
    QWidget* buildSuggestionPage();
    void resizeToPage(bool animated);
    void applyHeight(int height);
    QRect anchorRect() const;
    QWidget* noticeHost();

    BlessingSettings m_settings;
    OneShotScheduler m_scheduler;
    BlessingDialogState m_state;
    bool m_closed = false;
    // Holds the page inside the dialog's border, so content cut off while the height animates
    // never paints over the frame.
    QWidget* m_viewport;
    QWidget* m_page = nullptr;
    CopyableText* m_keyBox = nullptr;
    QLabel* m_copiedNotice = nullptr;
    QVariantAnimation* m_heightAnimation;
    QPointer<ModalBarrier> m_barrier;
};

}  // namespace velmora
