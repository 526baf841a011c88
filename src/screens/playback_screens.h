// The screens of playing and saving: each has a logic pass and a drawing pass.
#pragma once

void playbackScreenLogic(int* sequence);
void playbackScreenDraw();
// From the playback screen to the replacement screen, which takes the next
// dropped file in the sheet's place (its button's effect).
void openReplacementScreen(int* sequence);
void commentScreenLogic();
void commentScreenDraw();
void loadScreenLogic();
void loadScreenDraw();
