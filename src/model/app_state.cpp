/*
 * Defines the one shared state record, starting from its members' default initialisers.
 */
#include "model/app_state.h"

AppState app;
