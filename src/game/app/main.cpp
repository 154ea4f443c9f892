/*
 * Entry point: all start-up and the frame loop run inside gameMain.
 */
#include "app/Startup.h"

int main()
{
    gameMain();
}
