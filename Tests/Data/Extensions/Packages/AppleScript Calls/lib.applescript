on run_it()
end run_it
