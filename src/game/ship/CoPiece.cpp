#include "ship/CoPiece.h"

HV_DEFINE_COMPONENT(CoPiece)
{
}
