// The web unit tests under node run on the page's own file system (files in memory), with
// node's environment (KAVRIN_SHARED_DIR, the language) and the machine's folders the tests
// read mounted where they are: the shared test images and the face the page serves.
Module.preRun = (Module.preRun || []).concat(() => {
  Object.assign(ENV, process.env);
  const mountHost = (place) => {
    if (!place || !require('fs').existsSync(place)) return;
    FS.mkdirTree(place);
    FS.mount(NODEFS, { root: place }, place);
  };
  mountHost(process.env.KAVRIN_SHARED_DIR);
  FS.mkdirTree('/fonts');
  FS.mount(NODEFS, { root: '/usr/share/fonts/opentype/ipafont-gothic' }, '/fonts');
});
// The page is told of each file the program saves; here no page listens.
Module.kavrinSaved = () => {};
