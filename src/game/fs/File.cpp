/*
 * Seeks to the end, reads the position there, then restores the old position.
 */
#include "fs/File.h"

namespace fs {

int File::size()
{
    int position = tell();
    seekEnd(0);
    int end = tell();
    seek(position);
    return end;
}

} // namespace fs
