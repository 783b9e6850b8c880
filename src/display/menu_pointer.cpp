/*
 * Holds the pointer's shared position, which starts at (320, 20).
 */
#include "display/menu_pointer.h"

float MenuPointerX = 320;
float MenuPointerY = 20;
