#include "handsetlook.h"
#include "rsettinginterface.h"
#include "zapplication.h"

int main(int argc, char **argv)
{
    Handset::Look::prepareFonts();
    ZApplication app(argc, argv, 1);
    // Not deleted here: the window goes when the process ends.
    auto *window = new RSettingInterface();
    app.showMainWidget(window);
    const int result = app.exec();
    return result;
}
