// Loads an atlas written by Kavrin with one game loader, the way a game does,
// and logs on the console what the loader made of it:
//   kavrin-atlas-report {"loader", "version", "animations": [{"name", "frames":
//     [{"key", "duration", "x", "y", "w", "h", "rgba": [r, g, b, a, ...]}]}]}
// or "kavrin-atlas-error REASON". Each frame's pixels are its texture as the
// loader cut it, drawn alone onto a cleared canvas of the frame's size.
// Query: ?loader=phaser|pixi&atlas=URL of the atlas JSON.
'use strict';

const query = new URLSearchParams(location.search);
const loaderName = query.get('loader');
const atlasUrl = new URL(query.get('atlas'), location.href).href;

function loadScript(src) {
  return new Promise((resolve, reject) => {
    const script = document.createElement('script');
    script.src = src;
    script.onload = resolve;
    script.onerror = () => reject(new Error(`${src} cannot be loaded`));
    document.head.appendChild(script);
  });
}

// The w x h rectangle at (x, y) of image, drawn unscaled onto a new canvas.
function frameReport(key, duration, image, x, y, w, h) {
  const canvas = document.createElement('canvas');
  canvas.width = w;
  canvas.height = h;
  const context = canvas.getContext('2d', { willReadFrequently: true });
  context.clearRect(0, 0, w, h);
  context.imageSmoothingEnabled = false;
  context.drawImage(image, x, y, w, h, 0, 0, w, h);
  const rgba = Array.from(context.getImageData(0, 0, w, h).data);
  return { key, duration, x, y, w, h, rgba };
}

// Phaser: load.aseprite with the sheet and the atlas, then
// anims.createFromAseprite; the sheet's address is the atlas's meta.image,
// taken relative to the atlas as a game's code would take it.
async function phaserAnimations() {
  await loadScript('/lib/phaser.js');
  const atlas = await (await fetch(atlasUrl)).json();
  const imageUrl = new URL(atlas.meta.image, atlasUrl).href;
  const animations = await new Promise((resolve, reject) => {
    const game = new Phaser.Game({
      type: Phaser.CANVAS,
      width: 16,
      height: 16,
      banner: false,
      audio: { noAudio: true },
      scene: {
        preload() {
          this.load.on('loaderror', (file) => reject(new Error(`Phaser cannot load ${file.src}`)));
          this.load.aseprite('sheet', imageUrl, atlasUrl);
        },
        create() {
          const made = this.anims.createFromAseprite('sheet');
          resolve(made.map((animation) => ({
            name: animation.key,
            frames: animation.frames.map((animationFrame) => {
              const frame = animationFrame.frame;
              return frameReport(animationFrame.textureFrame, animationFrame.duration, frame.source.image,
                                 frame.cutX, frame.cutY, frame.cutWidth, frame.cutHeight);
            }),
          })));
          game.destroy(false);
        },
      },
    });
  });
  return { loader: 'phaser', version: Phaser.VERSION, animations };
}

// PixiJS: Assets.load of the atlas, which loads meta.image beside it and
// parses a Spritesheet: textures by frame key and the top-level animations.
// PixiJS keeps no durations of its own; a game gives AnimatedSprite each
// frame's "duration" from the parsed data, as reported here.
async function pixiAnimations() {
  await loadScript('/lib/pixi.js');
  const sheet = await PIXI.Assets.load(atlasUrl);
  if (!(sheet instanceof PIXI.Spritesheet)) throw new Error('PixiJS did not take the atlas as a spritesheet');
  const animations = Object.entries(sheet.animations).map(([name, textures]) => ({
    name,
    frames: textures.map((texture) => {
      const key = texture.label;
      const frame = texture.frame;
      return frameReport(key, sheet.data.frames[key].duration, texture.source.resource,
                         frame.x, frame.y, frame.width, frame.height);
    }),
  }));
  return { loader: 'pixi', version: PIXI.VERSION, animations };
}

function reportError(error) {
  console.log('kavrin-atlas-error ' + (error && error.stack ? error.stack : String(error)));
}

window.addEventListener('error', (event) => reportError(event.error ?? event.message));
window.addEventListener('unhandledrejection', (event) => reportError(event.reason));

(loaderName === 'phaser' ? phaserAnimations() : pixiAnimations()).then(
  (report) => console.log('kavrin-atlas-report ' + JSON.stringify(report)), reportError);
