#pragma once

// Root of objects that are held and deleted through a base pointer (holders, item data of controls).
class CxPointer {
public:
    CxPointer() = default;
    virtual ~CxPointer() = default;
};
