# shellcheck shell=bash
# The users of the memory measurements, sourced by them: private folders and, for the
# program, ten extensions installed and, when asked, a store index fetched just now in its cache.

# Makes FOLDER's home and XDG folders and prints the variables that point at them.
userFolders() { # folder
  local folder=$1
  mkdir -p "$folder"/{home,data,config,cache,state,runtime}
  chmod 700 "$folder/runtime"
  echo "HOME=$folder/home XDG_DATA_HOME=$folder/data XDG_CONFIG_HOME=$folder/config" \
    "XDG_CACHE_HOME=$folder/cache XDG_STATE_HOME=$folder/state XDG_RUNTIME_DIR=$folder/runtime"
}

# userFolders, with ten extensions that each add a shell action. With CACHED 1 the cache holds a
# store index fetched just now, as after the first day: the launch then fetches nothing (without
# it, the launch fetches the index).
restingProgramUser() { # folder, cached (0 or 1)
  local folder=$1 i package
  userFolders "$folder"
  if [ "$2" = 1 ]; then
    mkdir -p "$folder/cache/Velmo"
    printf '{"fetchedAt":"%s","entries":[{"fileID":"f1","shortcode":"one","name":"One","names":{"en":"One"},"description":"One","version":"1.0","downloadURL":"https://example.com/one.zip","sha256":"%064d","size":1,"license":"MIT","unlisted":false}]}' \
      "$(date -u +%Y-%m-%dT%H:%M:%SZ)" 0 >"$folder/cache/Velmo/store-index.json"
  fi
  for i in $(seq 10); do
    package="$folder/data/Velmo/Extensions/Ten$i.zozuvidozi"
    mkdir -p "$package"
    printf 'identifier: bench.ten%d\nname: Ten %d\nactions:\n  - title: Shout %d\n    shellscript: %s\n    interpreter: /bin/sh\n    after: paste-result\n' \
      "$i" "$i" "$i" "'printf \"%s!\" \"\$DURADOR_TEXT\"'" >"$package/Config.yaml"
  done
}
