// A module that loads but is not the window: it has no windowMain.
extern "C" __attribute__((visibility("default"))) int notTheWindow()
{
    return 0;
}
