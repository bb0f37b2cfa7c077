#pragma once

#include "app/MediaPlayerApp.h"

// The product's application class; its texts live with the resources.
class Corvilo : public MediaPlayerApp {
public:
    ~Corvilo() override = default;
};
