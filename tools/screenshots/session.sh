# Sourced by the screenshot scripts: an X server of their own (Xvfb) with the program on the
# virtual camera, and the steps the scripts take pictures with. Needs Xvfb, xdotool and
# ImageMagick (import, convert). Set top, build and out before sourcing.
packages=()
source "$top/scripts/common.sh"
packages=("${screenshot_packages[@]}" xvfb)
install_missing
work=$(mktemp -d)
display=:$(( 60 + RANDOM % 30 ))
pids=()
cleanup() { for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done; rm -rf "$work"; }
trap cleanup EXIT

Xvfb "$display" -screen 0 1024x768x24 >/dev/null 2>&1 &
pids+=($!)
export DISPLAY=$display QELVANE_VIRTUAL_CAMERA=1 XDG_RUNTIME_DIR=$work/runtime HOME=$work/home
mkdir -p "$work/bin" "$work/share" "$XDG_RUNTIME_DIR" "$HOME"
chmod 700 "$XDG_RUNTIME_DIR"
# The program runs from a copy of its bin folder, so a settings file beside it chooses the
# camera and the window's face.
cp "$build/bin/qelvane" "$work/bin/"
ln -s "$build/share/qelvane" "$work/share/qelvane"
sleep 1

# start [ARGS...]: fresh settings (with the lines in $extra_settings), the program on the
# virtual camera; sets $window.
extra_settings=
start() {
  printf '[设置]\n摄像头=Qelvane虚拟摄像头\n摄像头编号=0\n分辨率=0\n只显示警报信息=0\n启动时最小化到托盘=0\n关闭时最小化到托盘=0\n%s' \
    "$extra_settings" >"$work/bin/Qelvane迎客器.ini"
  "$work/bin/qelvane" "$@" >"$work/qelvane.log" 2>&1 &
  program=$!
  pids+=("$program")
  window=$(xdotool search --sync --onlyvisible --pid "$program" | head -1)
}
stop() { kill "$program"; wait "$program" 2>/dev/null || true; }
click() { xdotool mousemove --window "$window" "$1" "$2" click 1; sleep 0.7; }
# drag X1 Y1 X2 Y2: the left button held from one point of the window to another.
drag() {
  xdotool mousemove --window "$window" "$1" "$2" mousedown 1
  for step in 1 2 3 4 5 6 7 8; do
    xdotool mousemove --window "$window" $(( $1 + ($3 - $1) * step / 8 )) $(( $2 + ($4 - $2) * step / 8 ))
    sleep 0.05
  done
  xdotool mouseup 1
  sleep 0.7
}
# shoot NAME: the window as a small palette PNG.
shoot() {
  import -window "$window" "$work/shot.png"
  convert "$work/shot.png" -colors 256 PNG8:"$out/$1.png"
  echo "$out/$1.png"
}
