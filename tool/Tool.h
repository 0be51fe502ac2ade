// The Tool operations, every topic that needs no window system. Tool+Alert.h (in
// Brenvo::brenvo_widgets) adds the alerts.
#pragma once

#include "tool/Tool+Resource.h"
#include "tool/Tool+Shell.h"
#include "tool/Tool+TextFile.h"
