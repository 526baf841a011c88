// The screens that prepare the sheet: each has a logic pass and a drawing pass.
#pragma once

void dropScreenLogic();
void dropScreenDraw();
void confirmScreenLogic();
void confirmScreenDraw();
void splitScreenLogic();
void splitScreenDraw();
void orderScreenLogic(int left, int top, int right, int bottom, int cols, int rows);
void orderScreenDraw();
void transparentScreenLogic();
void transparentScreenDraw();
void reinsertScreenLogic();
void reinsertScreenDraw();
