/*
 * Puts a coloured bar with one line of text along the bottom edge of a host widget and removes it
 * after a delay. show() clears earlier notices, creates the new one as the host's child and hands
 * its removal to the scheduler; an event filter on the host keeps the bar in place when the host
 * resizes.
 */
#include "widgets/dialogs/transient_notice.h"

#include <QEvent>
#include <QPainter>
#include <QPointer>

#include "widgets/kit/palette.h"

namespace velmora {
namespace {
constexpr int kTextPadding = 16;
constexpr int kTextPixelSize = 14;
}  // namespace

TransientNotice* TransientNotice::show(QWidget* host, const QString& text, QColor background,
                                       std::chrono::milliseconds duration,
                                       const OneShotScheduler& scheduler) {
    for (TransientNotice* older :
         host->findChildren<TransientNotice*>(Qt::FindDirectChildrenOnly)) {
        // Deleted at once, not with deleteLater(), so two notices never overlap.
        delete older;
    }
    auto* notice = new TransientNotice(host, text, std::move(background));
    // Qualified because the static show() hides QWidget's own.
    notice->QWidget::show();
    // The notice may be gone before the delay ends, replaced or destroyed with its host; the
    // QPointer is then null.
    scheduler(duration, [guard = QPointer<TransientNotice>(notice)] {
        if (guard) guard->deleteLater();
    });
    return notice;
}

TransientNotice::TransientNotice(QWidget* host, QString text, QColor background)
    : QWidget(host), m_text(std::move(text)), m_background(std::move(background)) {
    setObjectName(QStringLiteral("TransientNotice"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    QFont textFont = font();
    textFont.setPixelSize(kTextPixelSize);
    setFont(textFont);
    host->installEventFilter(this);
    followHost();
    raise();
}

void TransientNotice::followHost() {
    const QRect area = parentWidget()->rect();
    // QRect::bottom() is top + height - 1, hence the + 1: a host 600 high has bottom 599, so the
    // bar starts at 552 and ends flush.
    setGeometry(area.left(), area.bottom() + 1 - kHeight, area.width(), kHeight);
}

bool TransientNotice::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize) followHost();
    return QWidget::eventFilter(watched, event);
}

void TransientNotice::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), m_background);
    painter.setPen(QColor::fromRgba(kit::kTextOnColour));
    painter.drawText(rect().adjusted(kTextPadding, 0, -kTextPadding, 0),
                     Qt::AlignVCenter | Qt::AlignLeft, m_text);
}

}  // namespace velmora
