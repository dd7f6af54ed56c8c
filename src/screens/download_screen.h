#pragma once

#include <QWidget>
#include <functional>

namespace velmora {

class AppContext;

// The first-run download screen. Placeholder until the download lands: shows its name.
// `openHome` replaces it with the main screen.
class DownloadScreen : public QWidget {
    Q_OBJECT
public:
    DownloadScreen(AppContext& context, std::function<void()> openHome, QWidget* parent = nullptr);

private:
    std::function<void()> m_openHome;
};

}  // namespace velmora
