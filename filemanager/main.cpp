#include "exitsignals.h"
#include "filedialog.h"
#include "zapplication.h"

int main(int argc, char **argv)
{
    ZApplication *app = new ZApplication(argc, argv, 1);
    ExitSignals::quitOnSignals();
    fileDialog *window = new fileDialog();
    app->setMainWidget(window);
    window->show();
    // The program ends with 0 whatever the loop returns.
    app->exec();
    delete window;
    delete app;
    return 0;
}
