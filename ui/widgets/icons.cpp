#include "ui/widgets/icons.h"

#include <QtGlobal>

// Q_INIT_RESOURCE names a function of the resource file at global scope.
static void register_icon_resources() { Q_INIT_RESOURCE(kolvo_icons); }

namespace kolvo::ui::widgets {

void register_icons() { register_icon_resources(); }

}  // namespace kolvo::ui::widgets
