// Puts together what stands beside the drill: the teacher's class-code block
// in the help, the pupil's answer sheet and the class's results beside it,
// once the drill has shown its first frame (none of them is seen at the
// menu, and the pupil waits for that frame).
'use strict';

souradnicePage.shown.then(() => {
  souradniceClassCode(document.getElementById('class-code'), souradnicePage.classCodes);
  const box = document.getElementById('sheet');
  const sheet = souradniceAnswerSheet(box, souradnicePage.drill);
  souradnicePage.add(sheet);
  souradnicePage.add(souradniceClassResults(sheet, box));
});
