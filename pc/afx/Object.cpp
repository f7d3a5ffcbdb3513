#include "pc/afx/Object.h"

void CObject::Serialize(CArchive&) {}
