# Sourced by the tests that run something as a second local user: sets
# `user` (QV_SECOND_USER, else nobody) and skips the test (exit 77) unless
# this is root with runuser and that user at hand.
user=${QV_SECOND_USER:-nobody}
if [ "$(id -u)" -ne 0 ] || ! command -v runuser >/dev/null || ! id "$user" >/dev/null 2>&1; then
  echo "skipped: needs root, runuser and the user $user"
  exit 77
fi
