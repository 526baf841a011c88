// The screens of playing and saving: each has a logic pass and a drawing pass.
#pragma once

#include "playback/animation.h"

void playbackScreenLogic(int* sequence);
void playbackScreenDraw();
// From the playback screen to the replacement screen, which takes the next
// dropped file in the sheet's place (its button's effect).
void openReplacementScreen(int* sequence);
// What the playback screen plays: its order, each entry's hold and ping-pong,
// at the slider's speed, once or looped by the loop switch, in the cells as cut.
Animation playedAnimation();
void commentScreenLogic();
void commentScreenDraw();
void loadScreenLogic();
void loadScreenDraw();
