#include "Object.h"

void CObject::Serialize(CArchive&) {}
