on go()
end go
