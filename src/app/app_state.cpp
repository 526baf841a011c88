/*
 * Holds the one definition of app, the program's shared state.
 */
#include "app/app_state.h"

AppState app;
