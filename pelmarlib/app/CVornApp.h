#pragma once
// The application layer of the outside "Vorn" module. The program only constructs and destroys
// it, so it is a plain layer over the base library's application object, kept beside it.

#include "pelmarlib/app/PelmarApp.h"

class CVornApp : public CPelmarApp {
public:
    CVornApp() = default;
    ~CVornApp() override = default;
};
