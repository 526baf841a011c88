// The screens of playing and saving: each has a logic pass and a drawing pass.
#pragma once

void playbackScreenLogic(int* sequence);
void playbackScreenDraw();
void commentScreenLogic();
void commentScreenDraw();
void loadScreenLogic();
void loadScreenDraw();
