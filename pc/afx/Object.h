// Root of the layer's non-window classes.
#pragma once

class CArchive;

class CObject {
public:
    CObject() {}
    virtual ~CObject() {}

    // Nothing of this program is stored; kept so derived classes have the slot.
    virtual void Serialize(CArchive& archive);

    CObject(const CObject&) = delete;
    CObject& operator=(const CObject&) = delete;
};
