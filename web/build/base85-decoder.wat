;; Turns the one-file page's packed text back into bytes, for its loader
;; (page-loader.js): far quicker than a loop of the loader's own, which
;; a browser would still be interpreting when it ends.
;;
;; The memory holds the text's characters, one byte each; every 5 of them,
;; digits in the alphabet of pack-page.mjs ('#' to '~' without '<' and '\'),
;; become 4 bytes, most significant first, written over the text from the
;; start (a group's bytes end before the next group's characters begin).
(module
  (import "page" "memory" (memory 1))
  (func (export "decode") (param $end i32)
    (local $in i32) (local $out i32) (local $value i32) (local $left i32) (local $c i32)
    (block $done
      (loop $group
        (br_if $done (i32.ge_u (local.get $in) (local.get $end)))
        (local.set $value (i32.const 0))
        (local.set $left (i32.const 5))
        (loop $digit
          (local.set $c (i32.load8_u (local.get $in)))
          ;; The alphabet's digit: '#' is 0, and '<' and '\' are skipped.
          (local.set $value
            (i32.add
              (i32.mul (local.get $value) (i32.const 85))
              (i32.sub
                (i32.sub (i32.sub (local.get $c) (i32.const 35))
                         (i32.gt_u (local.get $c) (i32.const 60)))
                (i32.gt_u (local.get $c) (i32.const 92)))))
          (local.set $in (i32.add (local.get $in) (i32.const 1)))
          (br_if $digit (local.tee $left (i32.sub (local.get $left) (i32.const 1)))))
        (i32.store8 (local.get $out) (i32.shr_u (local.get $value) (i32.const 24)))
        (i32.store8 offset=1 (local.get $out) (i32.shr_u (local.get $value) (i32.const 16)))
        (i32.store8 offset=2 (local.get $out) (i32.shr_u (local.get $value) (i32.const 8)))
        (i32.store8 offset=3 (local.get $out) (local.get $value))
        (local.set $out (i32.add (local.get $out) (i32.const 4)))
        (br $group)))))
