#pragma once

#include <QWidget>

namespace velmora {

class AppContext;

// The main screen. Placeholder until the home controller and panels land: shows its name.
class HomeScreen : public QWidget {
    Q_OBJECT
public:
    explicit HomeScreen(AppContext& context, QWidget* parent = nullptr);
};

}  // namespace velmora
