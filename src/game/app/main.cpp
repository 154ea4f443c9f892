#include "platform/Startup.h"

int main()
{
    gameMain();
}
