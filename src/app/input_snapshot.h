#pragma once

// Turns the kit's key and mouse button state into the hold counters.
int takeInputSnapshot();
